// Talk keys act while they are held. Before the window changes its mode or
// leaves its station, and whenever it is hidden, every held key is let go, so
// that no talk stays latched on the desk. The desk's key map puts its own
// release here.

let release: () => void = () => undefined;

export function setHeldKeysRelease(next: () => void): void {
  release = next;
}

/** Lets go of every held key; a failure must not stop what comes next. */
export function releaseHeldKeys(): void {
  try {
    release();
  } catch {
    // Ignored: the keys' own release on the station side still follows.
  }
}
