// The selection in the caller queue. The queue is the station's, in its
// order; the window only remembers whom it has selected, by identity.

import type { QueueCaller } from '../core/snapshot';

type Queue = readonly Pick<QueueCaller, 'identity'>[];

function first(callers: Queue): string | null {
  return callers[0]?.identity ?? null;
}

/**
 * The selection after a snapshot. A caller who left the queue while
 * selected leaves no selection; with none, the first caller is selected.
 */
export function keptSelection(callers: Queue, selected: string | null): string | null {
  if (selected === null) return first(callers);
  return callers.some((caller) => caller.identity === selected) ? selected : null;
}

/** ↑ and ↓: the previous or next caller, stopping at the ends; from no selection, the first. */
export function movedSelection(callers: Queue, selected: string | null, delta: number): string | null {
  const at = callers.findIndex((caller) => caller.identity === selected);
  if (at < 0) return first(callers);
  const to = Math.min(callers.length - 1, Math.max(0, at + delta));
  return callers[to]?.identity ?? null;
}

/** 1 to 9: the n-th caller, if there is one; otherwise the selection stays. */
export function jumpedSelection(callers: Queue, selected: string | null, n: number): string | null {
  return callers[n - 1]?.identity ?? selected;
}
