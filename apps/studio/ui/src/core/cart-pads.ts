// How a bank number and a slot resolve to a cart, the state of each pad and
// the time on it, worked out from the catalogue, the snapshot's carts and
// station time, so that the Carts tab and the desk's glance agree.

import type { SoundingCart, StudioCarts } from './studio-carts';
import { BANKS, SLOTS, type Catalogue, type CatalogueBank, type CatalogueCart } from './cart-catalogue';

/** The pads' keys in slot order: four rows of six under the left hand. */
export const PAD_KEYS: readonly string[] = [...'123456QWERTYASDFGHZXCVBN'];

export const COLUMNS = 6;
export const ROWS = 4;

/** Under this much time left a sounding cart is ending. */
export const ENDING_MS = 5000;

export type PadState = 'empty' | 'idle' | 'missing' | 'playing' | 'ending' | 'cued' | 'stopping';

export interface ResolvedBank {
  number: number;
  /** The bank in force for this number, or null when it has not been made. */
  bank: CatalogueBank | null;
  /** The station's bank of this number when a show's bank takes its place. */
  replaces: CatalogueBank | null;
  /** The 24 slots in order, null where there is no cart. */
  pads: (CatalogueCart | null)[];
}

function sameOwner(a: { show: string | null }, b: { show: string | null }): boolean {
  return a.show === b.show;
}

/** Bank n: a show's bank wins over the station's; the carts are those of its own owner, the first listed taking a slot. */
export function resolveBank(catalogue: Catalogue | null, n: number): ResolvedBank {
  const banks = catalogue?.banks.filter((b) => b.number === n) ?? [];
  const showBank = banks.find((b) => b.show !== null) ?? null;
  const stationBank = banks.find((b) => b.show === null) ?? null;
  const bank = showBank ?? stationBank;
  const pads: (CatalogueCart | null)[] = Array.from({ length: SLOTS }, () => null);
  if (bank !== null) {
    for (const cart of catalogue?.carts ?? []) {
      if (cart.bank === n && sameOwner(cart, bank) && pads[cart.slot - 1] === null) pads[cart.slot - 1] = cart;
    }
  }
  return { number: n, bank, replaces: showBank !== null ? stationBank : null, pads };
}

/** Every bank number, resolved. */
export function resolveBanks(catalogue: Catalogue | null): ResolvedBank[] {
  return Array.from({ length: BANKS }, (_, i) => resolveBank(catalogue, i + 1));
}

/** The cart in a slot of a bank, or null. */
export function cartAt(catalogue: Catalogue | null, bank: number, slot: number): CatalogueCart | null {
  return resolveBank(catalogue, bank).pads[slot - 1] ?? null;
}

export interface PadStatus {
  state: PadState;
  /** Time left while it sounds with an end; null otherwise. */
  leftMs: number | null;
  /** Time since it started while it sounds; null when silent. */
  elapsedMs: number | null;
  /** Share of the cart still to play while it sounds (full for a bed); null when silent. */
  progress: number | null;
  entry: SoundingCart | null;
}

/** The newest sounding entry for a cart, if any. */
export function newestEntry(carts: StudioCarts, id: string): SoundingCart | null {
  let newest: SoundingCart | null = null;
  for (const entry of carts.sounding) {
    if (entry.cart === id && (newest === null || entry.started_ms >= newest.started_ms)) newest = entry;
  }
  return newest;
}

export function isMissing(cart: CatalogueCart, carts: StudioCarts): boolean {
  return cart.missing || cart.file === null || carts.missing.has(cart.id);
}

/** The state of a sounding entry at station time `now`. */
export function entryStatus(entry: SoundingCart, now: number): PadStatus {
  const elapsedMs = Math.max(0, now - entry.started_ms);
  if (entry.ends_ms === null) {
    return { state: entry.stopping ? 'stopping' : entry.cue ? 'cued' : 'playing', leftMs: null, elapsedMs, progress: 1, entry };
  }
  const left = Math.max(0, entry.ends_ms - now);
  const length = Math.max(1, entry.ends_ms - entry.started_ms);
  const state = entry.stopping ? 'stopping' : entry.cue ? 'cued' : left < ENDING_MS ? 'ending' : 'playing';
  return { state, leftMs: left, elapsedMs, progress: Math.min(1, left / length), entry };
}

export function padStatus(cart: CatalogueCart | null, carts: StudioCarts, now: number): PadStatus {
  if (cart === null) return { state: 'empty', leftMs: null, elapsedMs: null, progress: null, entry: null };
  const entry = newestEntry(carts, cart.id);
  if (entry !== null) return entryStatus(entry, now);
  return { state: isMissing(cart, carts) ? 'missing' : 'idle', leftMs: null, elapsedMs: null, progress: null, entry: null };
}

function two(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** A cart's time in whole seconds rounded up: "0:06", "1:02:09" from one hour. */
export function cartTime(ms: number): string {
  const total = Math.floor((Math.max(0, ms) + 999) / 1000);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${minutes}:${two(seconds)}`;
}

/** Whole seconds rounded up, as a number. */
export function secondsUp(ms: number): number {
  return Math.floor((Math.max(0, ms) + 999) / 1000);
}

/** The theme's colour for a bank's colour slot, or plain ink outside 1 to 12. */
export function bankColour(bank: CatalogueBank | null): string {
  const slot = bank?.colour_slot ?? null;
  return slot === null ? 'var(--ink)' : `var(--cart-${slot})`;
}
