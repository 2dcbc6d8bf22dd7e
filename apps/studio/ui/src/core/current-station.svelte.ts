// The interface's copy of the station this window is on. The native core
// owns the book; this copy changes only at start-up, on a sign-in or a kept
// key, and on sign-out, because leaving a station always reloads the page.

import type { StationInfo } from './station-records';

class CurrentStation {
  // Records are replaced whole, never edited, so a shallow state is enough.
  #record = $state.raw<StationInfo | null>(null);

  /** The current station's record, or null; always null in a browser. */
  get record(): StationInfo | null {
    return this.#record;
  }

  set(record: StationInfo | null): void {
    this.#record = record;
  }
}

export const currentStation = new CurrentStation();
