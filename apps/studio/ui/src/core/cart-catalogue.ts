// The cart catalogue as the station sends it: banks of carts, the station's
// own and a show's. An answer is read field by field; a bank or cart that
// cannot be placed on the wall (a bank outside 1 to 5, a slot outside 1 to
// 24) is left out, and an unknown mode reads as one-shot.

export type CartMode = 'one_shot' | 'bed' | 'sweeper';

export interface CatalogueBank {
  number: number;
  /** The show's slug, or null for a station bank. */
  show: string | null;
  name: string;
  colour_slot: number | null;
}

export interface CatalogueCart {
  id: string;
  bank: number;
  slot: number;
  show: string | null;
  label: string;
  mode: CartMode;
  duration_ms: number;
  file: string | null;
  missing: boolean;
  detail: string;
  ramp_ms: number;
}

export interface Catalogue {
  version: number | null;
  show: string | null;
  loudness_lufs: number | null;
  banks: CatalogueBank[];
  carts: CatalogueCart[];
}

export const BANKS = 5;
export const SLOTS = 24;

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function whole(value: unknown, from: number, to: number): number | null {
  return typeof value === 'number' && Number.isInteger(value) && value >= from && value <= to ? value : null;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function owner(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function ms(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

function bank(raw: unknown): CatalogueBank | null {
  if (!isFields(raw)) return null;
  const number = whole(raw.number, 1, BANKS);
  if (number === null) return null;
  return { number, show: owner(raw.show), name: text(raw.name), colour_slot: whole(raw.colour_slot, 1, 12) };
}

function cart(raw: unknown): CatalogueCart | null {
  if (!isFields(raw) || typeof raw.id !== 'string') return null;
  const bankNumber = whole(raw.bank, 1, BANKS);
  const slot = whole(raw.slot, 1, SLOTS);
  if (bankNumber === null || slot === null) return null;
  const mode = raw.mode === 'bed' || raw.mode === 'sweeper' ? raw.mode : 'one_shot';
  return {
    id: raw.id,
    bank: bankNumber,
    slot,
    show: owner(raw.show),
    label: text(raw.label),
    mode,
    duration_ms: ms(raw.duration_ms),
    file: typeof raw.file === 'string' && raw.file !== '' ? raw.file : null,
    missing: raw.missing === true,
    detail: text(raw.detail),
    ramp_ms: ms(raw.ramp_ms),
  };
}

/** The catalogue in an answer, or null when the answer is not a JSON object. */
export function readCatalogue(answer: unknown): Catalogue | null {
  if (!isFields(answer)) return null;
  const list = <T>(value: unknown, read: (raw: unknown) => T | null): T[] =>
    Array.isArray(value) ? value.map(read).filter((x): x is T => x !== null) : [];
  return {
    version: typeof answer.version === 'number' ? answer.version : null,
    show: owner(answer.show),
    loudness_lufs: typeof answer.loudness_lufs === 'number' && Number.isFinite(answer.loudness_lufs) ? answer.loudness_lufs : null,
    banks: list(answer.banks, bank),
    carts: list(answer.carts, cart),
  };
}
