// A small seeded generator (mulberry32) for the simulation's own choices: who
// calls in next, how the audience drifts. The same seed gives the same studio,
// so a test sees the same callers on every run. Credentials never come from
// here; they use the platform's cryptographic source.
export class Prng {
  private state: number;

  constructor(seed: string) {
    this.state = hashText(seed);
  }

  next(): number {
    this.state = (this.state + 0x6d2b79f5) | 0;
    let t = this.state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  // A whole number from min to max, both included.
  int(min: number, max: number): number {
    return min + Math.floor(this.next() * (max - min + 1));
  }

  pick<T>(items: readonly T[]): T {
    const item = items[Math.floor(this.next() * items.length)];
    if (item === undefined) throw new RangeError('pick from an empty list');
    return item;
  }
}

// FNV-1a: a stable 32-bit number for a text, used to seed the generator and to
// derive per-second noise (meters, audience) without keeping any state.
export function hashText(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

// A number from 0 (included) to 1 (excluded) that depends only on the text.
export function noise(text: string): number {
  return hashText(text) / 4294967296;
}
