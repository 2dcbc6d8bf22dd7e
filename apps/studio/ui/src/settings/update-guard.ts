// Downloading, installing and rolling back all end in a restart of the app,
// which would cut off whoever is on air. The guard is worked out afresh from
// the live studio each time it is needed, never remembered, because a show
// can go on air while a package downloads.

import { held } from '../core/held.svelte';
import type { Snapshot } from '../core/snapshot';
import { studio } from '../core/studio.svelte';

export interface Guard {
  /** Why updating must wait, or empty when nothing blocks it. */
  blocked: string;
  /** What the studio cannot vouch for although nothing blocks, or empty. */
  caution: string;
}

export const TALK_HELD = 'A talk key is held. Updating waits until nothing is open on the desk.';
export const NO_VIEW = 'The studio cannot see the desk, so it cannot tell whether a show is on air.';

/** Works out the guard from a studio snapshot and whether any talk key is held. */
export function guardOf(view: Snapshot | null, talkKeyHeld: boolean): Guard {
  if (talkKeyHeld) return { blocked: TALK_HELD, caution: '' };
  if (!view) return { blocked: '', caution: NO_VIEW };
  const open = (view.sources ?? []).filter((source) => source.on_air && !source.mute).length;
  if (open === 0) return { blocked: '', caution: '' };
  const desk = view.desk as { reachable?: unknown; playout?: { connected?: unknown } | null } | null | undefined;
  const onAir = desk?.reachable === true && desk.playout?.connected === true;
  const state = onAir ? 'The station is on air' : 'The room is open';
  const strips = open === 1 ? 'strip is' : 'strips are';
  return { blocked: `${state}: ${open} ${strips} open on the desk. Updating waits until nothing is open.`, caution: '' };
}

/** Whether this window holds a talk key: the desk lists whom it talks to. */
export function talkKeyHeld(): boolean {
  return held.talking.size > 0;
}

/** The guard as the studio stands now. */
export function currentGuard(): Guard {
  return guardOf(studio.view, talkKeyHeld());
}
