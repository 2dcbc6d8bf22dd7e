// The window's notes: its one note at a time, the step note of an action the
// step switched off, and the station notices this window has dismissed.

import { registerReset } from './leaving';
import { nav } from './navigation.svelte';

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

const NOTE_MS = 6000;
const STEP_NOTE_MS = 12_000;

let lastNoteId = 0;

class NotesState {
  note = $state.raw<Note | null>(null);
  offNote = $state.raw<StepNote | null>(null);
  offTold = new Set<string>();
  /** Ids of station notices this window has dismissed. */
  dismissed = $state.raw<ReadonlySet<string>>(new Set());

  showNote(tone: Tone, title: string, message: string, ms = NOTE_MS): void {
    this.note = { id: ++lastNoteId, tone, title, message, until: Date.now() + ms };
  }

  /** Shows the step note of one kind of refused action, once per page load, on the tabs that show it. */
  tellStepOff(kind: string, title: string, message: string): void {
    if (nav.tab === 'carts' || nav.tab === 'schedule' || nav.settings || this.offTold.has(kind)) return;
    this.offTold.add(kind);
    this.offNote = { kind, title, message, until: Date.now() + STEP_NOTE_MS };
  }

  reset(): void {
    this.note = null;
    this.offNote = null;
    this.offTold = new Set();
    this.dismissed = new Set();
  }
}

export const notes = new NotesState();

registerReset('notes', () => notes.reset());
