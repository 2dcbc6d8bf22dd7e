// Talkback is held, never latched. Each held talk key remembers the pair it
// opened (who talks, to whom) under the key's name, so that its release
// closes exactly that pair, even if the seats have changed in between.

import { screenerTalk, talkTo, type DeskRequest } from './desk-commands';

export interface TalkPair {
  /** "talk_to" between two people in the room; "talk" from the screener's seat to the presenter. */
  op: 'talk_to' | 'talk';
  identity: string;
  /** Who hears: an identity, or "presenter" for the screener's talk. */
  to: string;
}

/** The name a talk key's pair is kept under: "seat", or "talk:" and the strip number. */
export function talkKeyName(slot: number | null): string {
  return slot === null ? 'seat' : `talk:${slot}`;
}

/** What a pair's press or release sends. */
export function talkRequest(pair: TalkPair, on: boolean): DeskRequest {
  return pair.op === 'talk' ? screenerTalk(pair.identity, on) : talkTo(pair.identity, pair.to, on);
}

const NOBODY: ReadonlySet<string> = new Set();

export class TalkPairs {
  readonly #pairs = new Map<string, TalkPair>();
  #talking: ReadonlySet<string> = NOBODY;

  get(key: string): TalkPair | null {
    return this.#pairs.get(key) ?? null;
  }

  remember(key: string, pair: TalkPair): void {
    this.#pairs.set(key, pair);
    this.#changed();
  }

  /** Forgets a key's pair and gives it back, once. */
  take(key: string): TalkPair | null {
    const pair = this.#pairs.get(key) ?? null;
    if (pair !== null) {
      this.#pairs.delete(key);
      this.#changed();
    }
    return pair;
  }

  /** Forgets every pair and gives them back, for a release of every held key. */
  takeAll(): TalkPair[] {
    const pairs = [...this.#pairs.values()];
    this.#pairs.clear();
    this.#changed();
    return pairs;
  }

  /**
   * Who is being talked to. The set is replaced only when it changes, so a
   * view that compares it by identity redraws only then.
   */
  talking(): ReadonlySet<string> {
    return this.#talking;
  }

  #changed(): void {
    this.#talking = this.#pairs.size === 0 ? NOBODY : new Set([...this.#pairs.values()].map((pair) => pair.to));
  }
}
