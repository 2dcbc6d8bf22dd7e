import { afterEach, describe, expect, it } from 'vitest';
import { held } from '../core/held.svelte';
import { runResets } from '../core/leaving';
import type { Snapshot, Source } from '../core/snapshot';
import { studio } from '../core/studio.svelte';
import { currentGuard, guardOf, NO_VIEW, TALK_HELD } from './update-guard';

function strip(slot: number, on_air: boolean, mute: boolean): Source {
  return { identity: `person-${slot}`, name: `Person ${slot}`, role: 'guest', slot, on_air, mute };
}

function view(sources: Source[], desk: unknown = { reachable: true, playout: { connected: true, for_ms: 60_000 } }): Snapshot {
  return { now_ms: 1_796_119_200_000, desk, sources };
}

afterEach(() => {
  runResets();
});

describe('the on-air guard', () => {
  it.each([
    ['an empty desk', view([]), ''],
    ['strips that are off air or muted', view([strip(1, false, false), strip(2, true, true)]), ''],
    [
      'one strip on air, with playout connected',
      view([strip(1, true, false), strip(2, false, false)]),
      'The station is on air: 1 strip is open on the desk. Updating waits until nothing is open.',
    ],
    [
      'two strips on air, with playout connected',
      view([strip(1, true, false), strip(3, true, false), strip(4, true, true)]),
      'The station is on air: 2 strips are open on the desk. Updating waits until nothing is open.',
    ],
    [
      'strips on air while playout is not connected',
      view([strip(1, true, false), strip(2, true, false)], { reachable: true, playout: { connected: false, for_ms: 5000 } }),
      'The room is open: 2 strips are open on the desk. Updating waits until nothing is open.',
    ],
    [
      'a strip on air while the desk cannot be reached',
      view([strip(1, true, false)], { reachable: false, error: 'refused', playout: { connected: true, for_ms: 0 } }),
      'The room is open: 1 strip is open on the desk. Updating waits until nothing is open.',
    ],
    [
      'a strip on air in a snapshot without the desk',
      { now_ms: 1_796_119_200_000, sources: [strip(1, true, false)] },
      'The room is open: 1 strip is open on the desk. Updating waits until nothing is open.',
    ],
  ])('with %s blocks with the right sentence', (_case, snapshot, blocked) => {
    expect(guardOf(snapshot, false)).toEqual({ blocked, caution: '' });
  });

  it('blocks while a talk key is held, even on an empty desk or without a view', () => {
    expect(guardOf(view([]), true)).toEqual({ blocked: TALK_HELD, caution: '' });
    expect(guardOf(null, true)).toEqual({ blocked: TALK_HELD, caution: '' });
    expect(TALK_HELD).toBe('A talk key is held. Updating waits until nothing is open on the desk.');
  });

  it('only cautions when the studio has no view of the desk', () => {
    expect(guardOf(null, false)).toEqual({ blocked: '', caution: NO_VIEW });
    expect(NO_VIEW).toBe('The studio cannot see the desk, so it cannot tell whether a show is on air.');
  });

  it('reads the live studio and the people being talked to each time it is asked', () => {
    expect(currentGuard().caution).toBe(NO_VIEW);
    studio.view = view([strip(2, true, false)]);
    expect(currentGuard().blocked).toContain('1 strip is open');
    studio.view = view([]);
    expect(currentGuard()).toEqual({ blocked: '', caution: '' });
    held.talking = new Set(['person-2']);
    expect(currentGuard().blocked).toBe(TALK_HELD);
    held.talking = new Set();
    expect(currentGuard().blocked).toBe('');
  });
});
