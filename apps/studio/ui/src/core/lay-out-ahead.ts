// An answer from the station usually arrives between two frames, and the page
// would otherwise sit idle until the next frame begins and only then lay the
// change out. Laying it out straight after the answer's task uses that idle
// time, so the frame that follows has little left to do but paint. It is the
// layout that frame would have done anyway, done earlier: nothing is spent
// twice, and when a frame is already due it goes first and leaves nothing to
// lay out here.

let pending = false;

function layOut(): void {
  pending = false;
  // A hidden page draws no frames; it lays itself out once it shows.
  if (document.visibilityState !== 'visible') return;
  // Reading a box makes the engine bring style and layout up to date.
  void document.documentElement.getBoundingClientRect();
}

/**
 * Lays the page out once the change just made is drawn into it: in a task
 * of its own, after the answer's task has redrawn what changed. Changes that
 * come close together share one layout.
 */
export function layOutAhead(): void {
  if (pending) return;
  pending = true;
  setTimeout(layOut, 0);
}
