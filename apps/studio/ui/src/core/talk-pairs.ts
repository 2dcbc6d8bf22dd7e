// Talkback is held, never latched. Each held talk, on the desk or on the
// Screener tab, remembers the pair it opened (who talks, to whom) under the
// name of its key, so that its release closes exactly that pair, even if the
// seats or the selected caller have changed in between. The window keeps one
// set of pairs, so that blur, hiding, a change of mode and leaving the
// station end every talk, whichever surface began it.

import { registerReset } from './leaving';

/** Where talk commands go; the desk's other commands go there too. */
export const DESK_COMMANDS = '/api/v1/desk/commands';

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

/** The name of the screener's talk to a caller (T held). */
export const SCREEN_TALK_KEY = 'screen';

/** The body of a pair's press or release, posted to the desk's commands. */
export function talkBody(pair: TalkPair, on: boolean): Record<string, unknown> {
  return pair.op === 'talk' ? { op: 'talk', identity: pair.identity, on } : { op: 'talk_to', identity: pair.identity, to: pair.to, on };
}

const NOBODY: ReadonlySet<string> = new Set();

export class TalkPairs {
  readonly #pairs = new Map<string, TalkPair>();
  #talking: ReadonlySet<string> = NOBODY;
  // A press still on its way: its release waits for it, so that the station
  // never sees the off before the on.
  readonly #pressing = new Map<string, Promise<unknown>>();
  #releasedAll = 0;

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
    this.#releasedAll += 1;
    this.#changed();
    return pairs;
  }

  /**
   * How many times everything was let go. A press that takes more than one
   * request compares it before its last, so that a release of everything
   * in between is never followed by a talk switched on.
   */
  get releasedAll(): number {
    return this.#releasedAll;
  }

  /** Notes a key's press on its way, until it settles. */
  pressing(key: string, sent: Promise<unknown>): void {
    this.#pressing.set(key, sent);
    void sent.then(() => {
      if (this.#pressing.get(key) === sent) this.#pressing.delete(key);
    });
  }

  /** The press of this key still on its way, if any. */
  pressOnItsWay(key: string): Promise<unknown> | undefined {
    return this.#pressing.get(key);
  }

  /** Every press on its way, forgotten here: a release of everything waits for them. */
  takePressing(): Promise<unknown>[] {
    const pending = [...this.#pressing.values()];
    this.#pressing.clear();
    return pending;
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

/** The window's talk pairs. */
export const talkPairs = new TalkPairs();

registerReset('talk pairs', () => {
  talkPairs.takeAll();
  talkPairs.takePressing();
});
