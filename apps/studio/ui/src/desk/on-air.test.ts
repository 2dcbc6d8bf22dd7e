import { describe, expect, it } from 'vitest';
import { CHIPS, roomReachesListeners } from '../core/chips';
import { onAir, playoutDown, source } from './desk-fixtures';
import type { DeskSource } from './desk-view';
import { emptyStripChip, sourceChip } from './on-air';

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
