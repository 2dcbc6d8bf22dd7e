// The frame's 100 ms tick: the clock the studio surfaces count from, and the
// end of timed states. It writes only what has changed, so a tick in a quiet
// window costs a clock reading and a few comparisons.

import { held } from '../core/held.svelte';

import { notes } from '../core/notes.svelte';

import { studio } from '../core/studio.svelte';

const TICK_MS = 100;
const ARMED_MS = 3000;

export function tick(now = Date.now()): void {
  studio.now = now;
  if (held.armed && now - held.armed.when > ARMED_MS) held.armed = null;
  if (notes.note && now >= notes.note.until) notes.note = null;
  if (notes.offNote && now >= notes.offNote.until) notes.offNote = null;
}

/**
 * How long until the station's clock next reaches a whole tenth of a second.
 * Ticking then changes the studio clock's seconds as its running tenth turns
 * to 0, not up to a tenth later.
 */
export function untilNextTenth(now: number, skew: number): number {
  const into = (((now + skew) % TICK_MS) + TICK_MS) % TICK_MS;
  return TICK_MS - into;
}

/** Starts the tick; returns its stop function. */
export function startTick(): () => void {
  // A timer may fire on the very millisecond it was set for, which the clock
  // may not yet read as the new tenth; one more keeps the tick past it.
  const wait = () => untilNextTenth(Date.now(), studio.skew) + 1;
  let timer: ReturnType<typeof setTimeout>;
  const next = () => {
    tick();
    timer = setTimeout(next, wait());
  };
  timer = setTimeout(next, wait());
  return () => clearTimeout(timer);
}
