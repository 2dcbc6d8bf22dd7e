import { describe, expect, it } from 'vitest';
import { AUTOMATION_EXPLANATION } from '../core/chips';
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
  const asOf = new Date(2026, 2, 4, 10, 4, 9).getTime();

  it.each<[string, 'connecting' | 'lost', string, number | null, string]>([
    [
      'a lost stream',
      'lost',
      'the control plane closed the stream',
      asOf,
      'The control plane closed the stream. This window cannot see the desk: it shows the studio as of 10:04:09.',
    ],
    [
      'a lost stream whose reason is already a sentence',
      'lost',
      'The station at 127.0.0.1:33695 cannot be reached.',
      asOf,
      'The station at 127.0.0.1:33695 cannot be reached. This window cannot see the desk: it shows the studio as of 10:04:09.',
    ],
    [
      'a lost stream with no time known',
      'lost',
      '',
      null,
      'The link to the control plane is lost. This window cannot see the desk: what it shows may be out of date.',
    ],
    ['a stream reconnecting', 'connecting', '', asOf, 'Connecting to the control plane. What the desk shows may be out of date.'],
  ])('never keeps an old “On air” through %s', (_case, link, why, at, line) => {
    const lamp = masterLamp(onAir(), link, why, null, at);
    expect(lamp.state).toBe('unseen');
    expect(lamp.chip.word).toBe(link === 'lost' ? 'Not connected' : 'Connecting');
    expect(lamp.chip.dashed).toBe(true);
    expect(lamp.line).toBe(line);
  });

  it('does not claim Standby from an old snapshot either', () => {
    expect(masterLamp(standby(), 'lost', 'network down', null).chip.word).not.toBe('Standby');
  });

  it('says why before the first snapshot when the station cannot be reached', () => {
    const lamp = masterLamp(null, 'lost', 'The station at 127.0.0.1:33695 cannot be reached.', null);
    expect(lamp.line).toBe('The station at 127.0.0.1:33695 cannot be reached. The desk shows once it answers.');
  });

  it('waits for the control plane before the first snapshot', () => {
    const lamp = masterLamp(null, 'live', '', null);
    expect(lamp.state).toBe('unseen');
    expect(lamp.line).toBe('Waiting for the control plane.');
  });
});
