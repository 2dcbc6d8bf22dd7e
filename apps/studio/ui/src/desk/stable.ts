// Every snapshot is a new object, even when most of the desk is as it was.
// Keeping the previous value wherever the new one is equal lets the views
// compare by identity and redraw only the parts that changed.

/** Structural equality of plain data: records, arrays, sets and values. */
export function same(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i += 1) if (!same(a[i], b[i])) return false;
    return true;
  }
  if (a instanceof Set || b instanceof Set) {
    if (!(a instanceof Set && b instanceof Set) || a.size !== b.size) return false;
    for (const item of a) if (!b.has(item)) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  if (keysA.length !== Object.keys(b).length) return false;
  for (const key of keysA) {
    if (!Object.prototype.hasOwnProperty.call(b, key)) return false;
    if (!same((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key])) return false;
  }
  return true;
}

/** The previous value when the next one equals it, else the next. */
export function keep<T>(previous: T | undefined, next: T): T {
  return previous !== undefined && same(previous, next) ? previous : next;
}

/** A list whose unchanged items, and the list itself when nothing changed, keep their identity. */
export function keepEach<T>(previous: readonly T[] | undefined, next: readonly T[]): readonly T[] {
  if (previous === undefined) return next;
  const kept = next.map((item, i) => keep(previous[i], item));
  const unchanged = kept.length === previous.length && kept.every((item, i) => item === previous[i]);
  return unchanged ? previous : kept;
}

/**
 * A memory for one derived value: each call gives back the value of the call
 * before when nothing in it changed.
 */
export function steady<T>(): (next: T) => T {
  let last: T | undefined;
  return (next) => (last = keep(last, next));
}
