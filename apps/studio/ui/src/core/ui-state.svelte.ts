// UiState: the window's shared view state. Every studio surface reads the
// latest snapshot, the link, the station's clock and the window's one note
// from here; the frame's tick keeps the timed parts of it fresh.

import { createSubscriber } from 'svelte/reactivity';
import { readCartBank, type CartBank } from './preferences';
import { registerReset } from './reset-registry';
import type { Snapshot, StepRecord } from './snapshot';
import { stepOf, type Step } from './steps';
import type { LinkState } from './studio-events';

export type Tab = 'desk' | 'screener' | 'carts' | 'schedule';

export type Tone = 'good' | 'warning' | 'serious' | 'plain';

/** The window's note. Each has a new id, so a replacement is always seen as new. */
export interface Note {
  id: number;
  tone: Tone;
  title: string;
  message: string;
  /** When it goes, by the local clock. */
  until: number;
}

/** The note of an action the step switched off, told once per kind. */
export interface StepNote {
  kind: string;
  title: string;
  message: string;
  until: number;
}

/** A destructive action waiting for its second press. */
export interface Armed {
  what: string;
  when: number;
  identity?: string;
}

const NOTE_MS = 6000;
const STEP_NOTE_MS = 12_000;

let lastNoteId = 0;

class UiState {
  // Snapshots and records are replaced whole, never edited in place.
  view = $state.raw<Snapshot | null>(null);
  link = $state<LinkState>('connecting');
  linkWhy = $state('');
  skew = $state(0);
  #now = Date.now();
  #nowChanged: (() => void) | null = null;
  // The clock is only watched while something on screen counts from it, so a
  // tick in a window that shows no countdown sets nothing off.
  #watchNow = createSubscriber((changed) => {
    this.#nowChanged = changed;
    return () => (this.#nowChanged = null);
  });
  tab = $state<Tab>('desk');
  settings = $state(false);
  armed = $state.raw<Armed | null>(null);
  /** The identities being talked to while a talk key is held; replaced whole on each change. */
  talking = $state.raw<ReadonlySet<string>>(new Set());
  note = $state.raw<Note | null>(null);
  /** Ids of station notices this window has dismissed. */
  dismissed = $state.raw<ReadonlySet<string>>(new Set());
  bank = $state<CartBank>(1);
  setupPending = $state.raw<string[] | null>(null);
  zone = $state('');
  stationVersion = $state<string | null>(null);
  showAll = $state(false);
  stepMenu = $state(false);
  offNote = $state.raw<StepNote | null>(null);
  offTold = new Set<string>();

  /** The step the station keeps in force; Full before any snapshot. */
  readonly stepInForce: Step = $derived(stepOf(this.view?.step?.step));

  /** Full while the window shows everything, else the step in force. */
  readonly effectiveStep: Step = $derived(this.showAll ? 'full' : this.stepInForce);

  /** The local clock as of the last tick. */
  get now(): number {
    this.#watchNow();
    return this.#now;
  }

  set now(now: number) {
    this.#now = now;
    this.#nowChanged?.();
  }

  /** The station's clock: the local clock corrected by the latest snapshot. */
  stationTime(): number {
    return Date.now() + this.skew;
  }

  showNote(tone: Tone, title: string, message: string, ms = NOTE_MS): void {
    this.note = { id: ++lastNoteId, tone, title, message, until: Date.now() + ms };
  }

  /** Shows the step note of one kind of refused action, once per page load. */
  tellStepOff(kind: string, title: string, message: string): void {
    if (this.tab !== 'desk' || this.settings || this.offTold.has(kind)) return;
    this.offTold.add(kind);
    this.offNote = { kind, title, message, until: Date.now() + STEP_NOTE_MS };
  }

  /** Showing everything only means something below Full. */
  setShowAll(on: boolean): void {
    this.showAll = on && this.stepInForce !== 'full';
    this.checkTab();
  }

  /** A tab the effective step switches off falls back to the desk. */
  checkTab(): void {
    if (this.tab === 'screener' && this.effectiveStep !== 'full') this.tab = 'desk';
  }

  /** A step this window just changed, in force before the next snapshot says so. */
  replaceStep(step: StepRecord): void {
    if (!this.view) return;
    this.view = { ...this.view, step: { ...step, may_change: true } };
    if (stepOf(step.step) === 'full') this.showAll = false;
    this.checkTab();
  }

  restoreBank(): void {
    this.bank = readCartBank();
  }

  reset(): void {
    this.view = null;
    this.link = 'connecting';
    this.linkWhy = '';
    this.skew = 0;
    this.now = Date.now();
    this.tab = 'desk';
    this.settings = false;
    this.armed = null;
    this.talking = new Set();
    this.note = null;
    this.dismissed = new Set();
    this.bank = 1;
    this.setupPending = null;
    this.zone = '';
    this.stationVersion = null;
    this.showAll = false;
    this.stepMenu = false;
    this.offNote = null;
    this.offTold = new Set();
  }
}

export const ui = new UiState();

registerReset('studio', () => ui.reset());
