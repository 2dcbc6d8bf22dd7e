// Applying a studio snapshot, from the stream or from a command's answer.
// The order matters: the handover's memory of places let go shapes the
// snapshot before anything reads it, and the carts look at the snapshot only
// once it is in force.

import { carts } from './carts.svelte';
import { nav } from './navigation.svelte';
import { isSnapshot, type Snapshot } from './snapshot';
import { stepOf } from './steps';
import { studio } from './studio.svelte';

/**
 * The steps of applying that belong to the handover and the carts. The
 * handover's are pass-throughs until the surface that owns it puts its own
 * in place.
 */
export const snapshotSteps = {
  /** The snapshot without the lost links this window has already let go. */
  placesLetGo: (next: Snapshot): Snapshot => next,
  /** Remembers own studios' strips, greets a host back on air, forgets a hold. */
  handover: (_next: Snapshot, _previous: Snapshot | null): void => undefined,
  /** Fetches the cart catalogue again when the station's has changed. */
  carts: (next: Snapshot): void => carts.onSnapshot(next),
};

// Showing everything is for a look around; a new show on air, or a step that
// already shows everything, ends it.
function endsShowAll(next: Snapshot, previous: Snapshot | null): boolean {
  const step = next.step;
  if (stepOf(step?.step) === 'full') return true;
  const show = step?.on_air ? step.show?.slug : undefined;
  return show !== undefined && show !== previous?.step?.show?.slug;
}

/** Applies a snapshot pushed on the event stream; these always apply. */
export function applySnapshot(pushed: Snapshot): void {
  const previous = studio.view;
  const next = snapshotSteps.placesLetGo(pushed);
  if (nav.showAll && endsShowAll(next, previous)) nav.showAll = false;
  snapshotSteps.handover(next, previous);
  studio.view = next;
  nav.checkTab();
  studio.skew = next.now_ms - Date.now();
  snapshotSteps.carts(next);
}

/**
 * Applies a command's answer when it is a snapshot at least as new as the
 * one in force. A command answered slowly can arrive after the stream has
 * already shown a later state, which it must not put back. Answers whether
 * it was applied.
 */
export function applyCommandAnswer(answer: unknown): boolean {
  if (!isSnapshot(answer)) return false;
  const current = studio.view?.now_ms;
  if (current !== undefined && answer.now_ms < current) return false;
  applySnapshot(answer);
  return true;
}
