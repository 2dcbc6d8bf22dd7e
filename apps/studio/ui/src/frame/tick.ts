// The frame's 100 ms tick: the clock the studio surfaces count from, and the
// end of timed states. It writes only what has changed, so a tick in a quiet
// window costs a clock reading and a few comparisons.

import { ui } from '../core/ui-state.svelte';

const TICK_MS = 100;
const ARMED_MS = 3000;

export function tick(now = Date.now()): void {
  ui.now = now;
  if (ui.armed && now - ui.armed.when > ARMED_MS) ui.armed = null;
  if (ui.note && now >= ui.note.until) ui.note = null;
  if (ui.offNote && now >= ui.offNote.until) ui.offNote = null;
}

/** Starts the tick; returns its stop function. */
export function startTick(): () => void {
  const timer = setInterval(tick, TICK_MS);
  return () => clearInterval(timer);
}
