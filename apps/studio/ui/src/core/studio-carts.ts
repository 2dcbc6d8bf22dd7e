// The carts part of the studio snapshot: what sounds, which carts have lost
// their file, and whether the desk can sound carts at all. The station's
// record is read field by field, so a missing or odd field reads as nothing
// rather than breaking the wall or the desk.

import type { Snapshot } from './snapshot';

export interface SoundingCart {
  cart: string;
  cue: boolean;
  stopping: boolean;
  started_ms: number;
  /** Null for a bed, which loops until stopped. */
  ends_ms: number | null;
  /** The label to show when the cart is not in the catalogue; may be empty. */
  label: string;
}

export interface StudioCarts {
  /** The catalogue's version, or null when the station sent none. */
  version: number | null;
  /** Oldest first, as the station lists them. */
  sounding: SoundingCart[];
  missing: ReadonlySet<string>;
  /** False while the desk does not answer. */
  desk: boolean;
  deskError: string | null;
  importing: { done: number; total: number } | null;
  micOpen: boolean;
  ducked: boolean;
}

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function finite(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function soundingCart(raw: unknown): SoundingCart | null {
  if (!isFields(raw) || typeof raw.cart !== 'string') return null;
  const started = finite(raw.started_ms);
  if (started === null) return null;
  return {
    cart: raw.cart,
    cue: raw.cue === true,
    stopping: raw.stopping === true,
    started_ms: started,
    ends_ms: finite(raw.ends_ms),
    label: typeof raw.label === 'string' ? raw.label : '',
  };
}

function importing(raw: unknown): StudioCarts['importing'] {
  if (!isFields(raw)) return null;
  const done = finite(raw.done);
  const total = finite(raw.total);
  return done === null || total === null ? null : { done, total };
}

/** The snapshot's carts, or a quiet desk with nothing sounding when it has none. */
export function studioCarts(view: Snapshot | null): StudioCarts {
  const raw = isFields(view?.carts) ? view.carts : {};
  const sounding = Array.isArray(raw.sounding) ? raw.sounding.map(soundingCart).filter((e) => e !== null) : [];
  const missing = Array.isArray(raw.missing) ? raw.missing.filter((id): id is string => typeof id === 'string') : [];
  return {
    version: finite(raw.version),
    sounding,
    missing: new Set(missing),
    desk: raw.desk !== false,
    deskError: typeof raw.desk_error === 'string' ? raw.desk_error : null,
    importing: importing(raw.importing),
    micOpen: raw.mic_open === true,
    ducked: raw.ducked === true,
  };
}

/** A cart sounds in the headphones and is not stopping: what Escape on the Carts tab clears. */
export function cuedCartSounds(carts: StudioCarts): boolean {
  return carts.sounding.some((entry) => entry.cue && !entry.stopping);
}
