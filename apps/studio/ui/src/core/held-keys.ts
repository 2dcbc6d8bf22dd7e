// Talk keys act while they are held. Before the window changes its mode or
// leaves its station, and whenever it is hidden, every held key is let go, so
// that no talk stays latched on the desk. The desk's key map puts its own
// release here; it answers with the talk-off requests it sent, so that a
// leave can wait for them before it cuts the window off from the station.

type Release = () => void | Promise<unknown>;

let release: Release = () => undefined;

export function setHeldKeysRelease(next: Release): void {
  release = next;
}

/**
 * Lets go of every held key. The promise settles once every talk-off has
 * been answered or has failed; it never rejects, since a failure here must
 * not stop what comes next.
 */
export async function releaseHeldKeys(): Promise<void> {
  try {
    await release();
  } catch {
    // Ignored: the keys' own release on the station side still follows.
  }
}
