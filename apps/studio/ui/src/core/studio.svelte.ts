// StudioState: the studio as the station reports it. The latest snapshot,
// the link it arrives on, the station's clock, time zone, version and
// unfinished setup; the frame's tick keeps the clock fresh.

import { createSubscriber } from 'svelte/reactivity';
import { registerReset } from './leaving';
import type { Snapshot } from './snapshot';
import { stepOf, type Step } from './steps';
import type { LinkState } from './studio-events';

class StudioState {
  // Snapshots are replaced whole, never edited in place.
  view = $state.raw<Snapshot | null>(null);
  link = $state<LinkState>('connecting');
  linkWhy = $state('');
  /** The network library's own text behind `linkWhy`, when that was put in words; else empty. */
  linkDetail = $state('');
  /** The station's clock minus the local clock, in ms. */
  skew = $state(0);
  #now = Date.now();
  #nowChanged: (() => void) | null = null;
  // The clock is only watched while something on screen counts from it, so a
  // tick in a window that shows no countdown sets nothing off.
  #watchNow = createSubscriber((changed) => {
    this.#nowChanged = changed;
    return () => (this.#nowChanged = null);
  });
  #second = 0;
  #secondChanged: (() => void) | null = null;
  #watchSecond = createSubscriber((changed) => {
    this.#secondChanged = changed;
    return () => (this.#secondChanged = null);
  });
  zone = $state('');
  stationVersion = $state<string | null>(null);
  /** The station's unfinished setup items, or null when there are none. */
  setupPending = $state.raw<string[] | null>(null);

  /** The step the station keeps in force; Full before any snapshot. */
  readonly stepInForce: Step = $derived(stepOf(this.view?.step?.step));

  /** When the latest snapshot was taken, on this computer's clock, or null before the first. */
  readonly viewAt: number | null = $derived(this.view === null ? null : this.view.now_ms - this.skew);

  /** The local clock as of the last tick. */
  get now(): number {
    this.#watchNow();
    return this.#now;
  }

  set now(now: number) {
    this.#now = now;
    this.#nowChanged?.();
    const second = Math.floor((now + this.skew) / 1000);
    if (second === this.#second) return;
    this.#second = second;
    this.#secondChanged?.();
  }

  /**
   * The station's clock to the whole second, as of the last tick: what the
   * studio clock and every "ago" and "for" count from. Whatever reads it is
   * woken once a second, not at every tick.
   */
  get second(): number {
    this.#watchSecond();
    return Math.floor((this.#now + this.skew) / 1000) * 1000;
  }

  /** The station's clock: the local clock corrected by the latest snapshot. */
  stationTime(): number {
    return Date.now() + this.skew;
  }

  reset(): void {
    this.view = null;
    this.link = 'connecting';
    this.linkWhy = '';
    this.linkDetail = '';
    this.skew = 0;
    this.now = Date.now();
    this.zone = '';
    this.stationVersion = null;
    this.setupPending = null;
  }
}

export const studio = new StudioState();

registerReset('studio', () => studio.reset());
