// Once the window starts leaving its station, no request may reach the old
// station; the page reloads instead of ever clearing the flag.

/** The failure every station request gives while the window leaves. */
export const CHANGING_STATION = 'This window is changing station.';

let changing = false;

export function isChangingStation(): boolean {
  return changing;
}

export function setChangingStation(): void {
  changing = true;
}
