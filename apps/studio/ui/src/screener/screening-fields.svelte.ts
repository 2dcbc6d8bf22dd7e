// The screening fields of the selected caller: one line and a private note
// for the presenter, and the name they go on air under. Each edit restarts a
// short timer and the fields are saved when it runs out or when a field loses
// the focus. What is saved always goes to the caller the fields were filled
// for, even when the selection has moved on by then.

import type { QueueCaller } from '../core/snapshot';

/** The pause after the last edit before the fields are saved. */
export const SAVE_AFTER_MS = 600;

export interface Fields {
  line: string;
  note: string;
  name_on_air: string;
}

export type FieldName = keyof Fields;

/** Saves the fields for one caller; rejects with the sentence to show when the station refuses. */
export type SaveFields = (identity: string, fields: Fields) => Promise<void>;

const EMPTY: Fields = { line: '', note: '', name_on_air: '' };

function filledFrom(caller: QueueCaller | null): Fields {
  if (caller === null) return { ...EMPTY };
  return { line: caller.line ?? '', note: caller.note ?? '', name_on_air: caller.name_on_air };
}

export class ScreeningFields {
  values = $state<Fields>({ ...EMPTY });
  /** Whose fields these are. */
  owner: string | null = null;
  /** A field has the keyboard focus: snapshots then leave what is typed alone. */
  focused = false;
  // Edits not yet saved, or whose save the station refused: the fields keep
  // them rather than take the station's older text.
  #unsaved = false;
  #timer: ReturnType<typeof setTimeout> | null = null;
  readonly #save: SaveFields;
  readonly #queued: (identity: string) => boolean;

  constructor(save: SaveFields, queued: (identity: string) => boolean) {
    this.#save = save;
    this.#queued = queued;
  }

  edit(field: FieldName, value: string): void {
    this.values[field] = value;
    this.#unsaved = true;
    this.#stopTimer();
    this.#timer = setTimeout(() => this.flush(), SAVE_AFTER_MS);
  }

  /** A field lost the focus: what was typed is saved at once. */
  left(): void {
    this.focused = false;
    this.flush();
  }

  /** Saves pending edits for the caller they were typed for. */
  flush(): void {
    this.#stopTimer();
    const owner = this.owner;
    if (!this.#unsaved || owner === null) return;
    this.#unsaved = false;
    const fields = { ...this.values };
    this.#save(owner, fields).catch(() => {
      // A refused save keeps the text, so nothing typed is lost; the next
      // edit or leaving the field tries again.
      if (this.owner === owner) this.#unsaved = true;
    });
  }

  /**
   * The selection moved, or a snapshot came. Another caller's fields are
   * filled afresh, after a pending save has gone to the caller it was typed
   * for, if they are still queued. The same caller's fields are filled
   * again only while no field has the focus and nothing is unsaved.
   */
  show(caller: QueueCaller | null): void {
    const identity = caller?.identity ?? null;
    if (identity !== this.owner) {
      if (this.owner !== null && this.#queued(this.owner)) this.flush();
      this.#stopTimer();
      this.#unsaved = false;
      this.owner = identity;
      this.values = filledFrom(caller);
      return;
    }
    if (!this.focused && !this.#unsaved) this.values = filledFrom(caller);
  }

  #stopTimer(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}
