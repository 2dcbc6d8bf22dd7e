import { describe, expect, it } from 'vitest';
import { CHIPS } from './chips';
import { caller, onAir, playoutDown, source } from './desk-fixtures';
import type { DeskSource, QueueCaller } from './desk-view';
import { callerChips, emptyStripChip, roomReachesListeners, sourceChip } from './on-air';

describe('the room test', () => {
  it.each([
    ['playout up, live', onAir(), true],
    ['playout up, automation holding the air', onAir({ mode: 'auto' }), false],
    ['playout down', playoutDown(), false],
  ])('%s', (_case, view, reaches) => {
    expect(roomReachesListeners(view)).toBe(reaches);
  });
});

describe('a strip’s chip', () => {
  const strip = (fields: Partial<DeskSource>) => source({ identity: 'x', slot: 2, ...fields });
  const sent = { sent: true, taken: false };

  it.each<[string, DeskSource, boolean, string]>([
    ['on air and muted', strip({ on_air: true, mute: true }), true, 'Muted'],
    ['on air while the room reaches listeners', strip({ on_air: true }), true, 'On air'],
    ['on air while the room does not', strip({ on_air: true }), false, 'Open'],
    ['cued', strip({ cue: true }), true, 'Cue'],
    ['on air and cued', strip({ on_air: true, cue: true }), true, 'On air'],
    ['a caller the screener sent, not yet taken', strip({ role: 'caller', caller: sent }), true, 'Ready'],
    ['a caller already taken', strip({ role: 'caller', caller: { sent: true, taken: true } }), true, 'Standby'],
    ['nothing going on', strip({}), true, 'Standby'],
  ])('%s', (_case, shown, reaches, word) => {
    expect(sourceChip(shown, reaches).word).toBe(word);
  });

  it('reads Standby on an empty strip while playout is up, and Playout down otherwise', () => {
    expect(emptyStripChip(onAir())).toBe(CHIPS.standby);
    expect(emptyStripChip(playoutDown())).toBe(CHIPS['playout down']);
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
