// Every module that keeps state registers how to put it back to its first
// values, so that leaving a station can clear the whole interface at once
// before the page reloads.

const resets = new Map<string, () => void>();

/**
 * Registers the reset of one module under its name. Registering a name again
 * replaces the function but keeps the name's place in the order.
 */
export function registerReset(name: string, reset: () => void): void {
  resets.set(name, reset);
}

/**
 * Runs every reset in the order the names were first registered. A failing
 * reset must not keep the others from running, so its exception is ignored.
 */
export function runResets(): void {
  for (const reset of [...resets.values()]) {
    try {
      reset();
    } catch {
      // Ignored: the page reloads next and starts from nothing anyway.
    }
  }
}
