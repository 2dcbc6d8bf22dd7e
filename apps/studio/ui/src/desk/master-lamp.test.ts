import { describe, expect, it } from 'vitest';
import { AUTOMATION_EXPLANATION } from './chips';
import { auto, deskDown, maya, NOW, onAir, playoutDown, standby, tom } from './desk-fixtures';
import type { DeskSnapshot } from './desk-view';
import type { KeptPlace } from './kept-place';
import { masterLamp } from './master-lamp';

const keptJames: KeptPlace = {
  key: 'key-james',
  identity: 'source-james',
  name: 'James Holt',
  slot: 3,
  lost_ms: NOW - 20_000,
  until_ms: new Date(2026, 6, 1, 10, 5).getTime(),
  covered: true,
  back: false,
};

describe('the master lamp, from the snapshot', () => {
  it.each<[string, DeskSnapshot, string, string]>([
    ['one strip open while playout is up', onAir(), 'On air', '1 on air · listeners 18 s behind'],
    ['nobody open', standby(), 'Standby', '0 on air · listeners 18 s behind'],
    [
      'automation holding the air over an open strip',
      auto(),
      'Auto',
      'Automation holds the air · 1 open to the room · listeners hear the log, 18 s behind',
    ],
    ['playout down', playoutDown(), 'Playout down', 'Room alive · 1 open to the room · listeners hear nothing of it'],
    ['the desk not answering', deskDown(), 'Fault', 'The desk is not answering: the desk did not answer the control plane'],
    ['the desk not answering with no reason', deskDown(null), 'Fault', 'The desk is not answering: no reason given'],
  ])('%s', (_case, view, word, line) => {
    const lamp = masterLamp(view, 'live', '', null);
    expect(lamp.chip.word).toBe(word);
    expect(lamp.line).toBe(line);
  });

  it('counts a muted strip on air as neither open nor on air', () => {
    const lamp = masterLamp(onAir({ sources: [maya({ mute: true }), tom()] }), 'live', '', null);
    expect(lamp.state).toBe('standby');
    expect(lamp.line).toBe('0 on air · listeners 18 s behind');
  });

  it('reads a desk that does not answer as a fault before anything else', () => {
    const view = deskDown();
    view.mode = 'auto';
    expect(masterLamp(view, 'live', '', null).state).toBe('fault');
  });

  it('adds the automation explanation under Auto, and only there', () => {
    expect(masterLamp(auto(), 'live', '', null).explanation).toBe(AUTOMATION_EXPLANATION);
    expect(masterLamp(onAir(), 'live', '', null).explanation).toBeNull();
  });

  it('says until when a lost host’s place is kept while automation covers them', () => {
    expect(masterLamp(auto(), 'live', '', keptJames).line).toBe('Automation holds the air · James’ place is kept until 10:05');
    expect(masterLamp(auto(), 'live', '', { ...keptJames, name: 'Ada Lin' }).line).toContain('Ada’s place is kept until 10:05');
  });

  it('says the delay is a guess when the station does not measure it', () => {
    const view = onAir({ listener_delay: { ms: 14_600, basis: 'estimate' } });
    expect(masterLamp(view, 'live', '', null).line).toBe('1 on air · listeners about 15 s behind (an estimate)');
  });
});

describe('the master lamp while the window cannot see the desk', () => {
  it.each<[string, 'connecting' | 'lost', string, string]>([
    [
      'a lost stream',
      'lost',
      'the control plane closed the stream',
      'This window cannot see the desk: the control plane closed the stream. What it shows may be out of date.',
    ],
    [
      'a lost stream whose reason is already a sentence',
      'lost',
      'Your sign-in has ended. Sign in again.',
      'This window cannot see the desk: Your sign-in has ended. Sign in again. What it shows may be out of date.',
    ],
    ['a stream reconnecting', 'connecting', '', 'Connecting to the control plane. What the desk shows may be out of date.'],
  ])('never keeps an old “On air” through %s', (_case, link, why, line) => {
    const lamp = masterLamp(onAir(), link, why, null);
    expect(lamp.state).toBe('unseen');
    expect(lamp.chip.word).toBe(link === 'lost' ? 'Not connected' : 'Connecting');
    expect(lamp.chip.dashed).toBe(true);
    expect(lamp.line).toBe(line);
  });

  it('does not claim Standby from an old snapshot either', () => {
    expect(masterLamp(standby(), 'lost', 'network down', null).chip.word).not.toBe('Standby');
  });

  it('waits for the control plane before the first snapshot', () => {
    const lamp = masterLamp(null, 'live', '', null);
    expect(lamp.state).toBe('unseen');
    expect(lamp.line).toBe('Waiting for the control plane.');
  });
});
