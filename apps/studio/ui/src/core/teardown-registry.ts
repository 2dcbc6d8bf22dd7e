// Live links (the studio event stream, the chat socket) register how to stop
// them, so that leaving a station can cut them all before the page reloads
// and no answer from the old station arrives afterwards.

const teardowns = new Map<string, () => void>();

/**
 * Registers the stop function of one live link under its name and returns
 * its unregister function. Unregistering removes the entry only while it
 * still holds this function, so a link that was replaced under the same name
 * cannot remove its successor.
 */
export function registerTeardown(name: string, stop: () => void): () => void {
  teardowns.set(name, stop);
  return () => {
    if (teardowns.get(name) === stop) teardowns.delete(name);
  };
}

/** Runs every stop function in registration order, ignoring exceptions. */
export function runTeardowns(): void {
  for (const stop of [...teardowns.values()]) {
    try {
      stop();
    } catch {
      // Ignored: one link that fails to stop must not keep the others open.
    }
  }
}
