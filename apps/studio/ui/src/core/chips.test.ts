import { describe, expect, it } from 'vitest';
import { caller } from './caller-fixture';
import { callerChips, CHIPS, reworded, type ChipName } from './chips';
import type { QueueCaller } from './snapshot';

describe('the chip catalogue', () => {
  const names = Object.keys(CHIPS) as ChipName[];

  it('holds 22 chips with a word each, none repeated', () => {
    expect(names).toHaveLength(22);
    expect(new Set(names.map((name) => CHIPS[name].word)).size).toBe(22);
  });

  it('explains every word but the seven that speak for themselves', () => {
    const bare = names.filter((name) => CHIPS[name].tooltip === null).map((name) => CHIPS[name].word);
    expect(bare).toEqual(['Screening', 'Waiting', 'Ready', 'Dropped', 'Default loop', 'Link lost', 'Not connected']);
  });

  it('fills only the states of sound', () => {
    const filled = names.filter((name) => CHIPS[name].filled).map((name) => CHIPS[name].word);
    expect(filled).toEqual(['On air', 'Open', 'Cue', 'Talk', 'Screening']);
  });

  it('draws only Not connected with a dashed outline', () => {
    expect(names.filter((name) => CHIPS[name].dashed)).toEqual(['not connected']);
  });

  it('cannot be changed by a surface', () => {
    expect(() => {
      (CHIPS['on air'] as { word: string }).word = 'Live';
    }).toThrow();
  });
});

describe('a reworded chip', () => {
  it('loses the tooltip of the word it replaced', () => {
    const chip = reworded('all good', 'Hearing the desk');
    expect([chip.word, chip.tone, chip.glyph, chip.tooltip]).toEqual(['Hearing the desk', 'good', 'g-good', null]);
  });

  it('keeps its tooltip when the word is its own', () => {
    expect(reworded('delay', 'Delay').tooltip).toBe(CHIPS.delay.tooltip);
  });
});

describe('a caller’s chips', () => {
  const words = (entry: QueueCaller, reaches = true) => callerChips(entry, reaches).map((chip) => chip.word);
  const banned = { date: '2025-11-02', reason: 'abuse' };
  const declined = { at_ms: 1, reason: 'not now' };

  it.each<[string, QueueCaller, string[]]>([
    ['waiting', caller({ identity: 'c' }), ['Waiting']],
    ['screening', caller({ identity: 'c', state: 'screening' }), ['Screening']],
    ['ready', caller({ identity: 'c', state: 'ready' }), ['Ready']],
    ['cued while ready', caller({ identity: 'c', state: 'ready', cue: true }), ['Cue']],
    ['on air', caller({ identity: 'c', state: 'ready', on_air: true }), ['On air']],
    ['declined', caller({ identity: 'c', state: 'ready', declined }), ['Ready', 'Desk busy']],
    ['in the room with no audio', caller({ identity: 'c', linked: false }), ['Waiting', 'Link degraded']],
    ['banned before', caller({ identity: 'c', banned_before: banned }), ['Waiting', 'Banned before']],
    [
      'dropped, declined and banned before',
      caller({ identity: 'c', dropped_ms: 5, present: false, linked: false, declined, banned_before: banned, on_air: true }),
      ['Dropped', 'Banned before'],
    ],
  ])('%s', (_case, entry, expected) => {
    expect(words(entry)).toEqual(expected);
  });

  it('says Open for a caller on air while automation holds the air', () => {
    expect(words(caller({ identity: 'c', on_air: true }), false)).toEqual(['Open']);
  });
});
