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

/** Starts the tick; returns its stop function. */
export function startTick(): () => void {
  const timer = setInterval(tick, TICK_MS);
  return () => clearInterval(timer);
}
