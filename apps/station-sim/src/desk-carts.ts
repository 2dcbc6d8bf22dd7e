import type { Cart } from './cart-library.ts';
import { isRefusal, refuse, type Refusal } from './http.ts';
import type { Sounding } from './studio.ts';
import type { World } from './world.ts';

// The `carts` desk fact: what sounds, the media worker's import, and edits of
// the catalogue, each of which moves `carts.version` as the station's
// library does when someone changes it.

type Obj = Record<string, unknown>;

const modes: readonly Cart['mode'][] = ['one_shot', 'bed', 'sweeper'];

function isObj(v: unknown): v is Obj {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function bad(where: string, words: string): Refusal {
  return refuse(400, `${where} ${words}.`, where);
}

function whole(v: unknown, from: number, to: number): boolean {
  return typeof v === 'number' && Number.isInteger(v) && v >= from && v <= to;
}

// One sounding entry; what is left out is made up as a desk would: started
// now, ending after the cart's length (never for a bed), on its own player.
function soundingEntry(world: World, v: unknown, where: string, player: number): Sounding | Refusal {
  if (!isObj(v) || typeof v.cart !== 'string') return bad(where, 'is {"cart", "cue"?, "stopping"?, "started_ms"?, "ends_ms"?, "label"?}');
  const now = world.studio.now();
  const cart = world.library.find(v.cart);
  for (const key of ['cue', 'stopping'] as const) if (key in v && typeof v[key] !== 'boolean') return bad(`${where}.${key}`, 'is true or false');
  if ('started_ms' in v && typeof v.started_ms !== 'number') return bad(`${where}.started_ms`, 'is an instant');
  if ('ends_ms' in v && v.ends_ms !== null && typeof v.ends_ms !== 'number') return bad(`${where}.ends_ms`, 'is an instant or null');
  if ('label' in v && typeof v.label !== 'string') return bad(`${where}.label`, 'is text');
  const started = (v.started_ms as number | undefined) ?? now;
  const cue = v.cue === true;
  const ends = 'ends_ms' in v ? (v.ends_ms as number | null) : cart === undefined || cart.mode === 'bed' ? null : started + cart.duration_ms;
  return {
    cart: v.cart,
    cue,
    stopping: v.stopping === true,
    started_ms: started,
    ends_ms: ends,
    player,
    pool: cue ? 'cue' : 'programme',
    label: (v.label as string | undefined) ?? cart?.label ?? '',
  };
}

// A catalogue edit: fields of a cart to change (a new id makes a cart), with
// `missing` standing for a file that is gone; null takes the cart out.
function readEdit(world: World, id: string, v: unknown, where: string): Cart | null | Refusal {
  if (v === null) return null;
  if (!isObj(v)) return bad(where, 'is a cart’s fields, or null to take it out');
  const old = world.library.find(id);
  const next: Cart = old
    ? { ...old }
    : { id, bank: 1, slot: 1, show: null, label: id, mode: 'one_shot', duration_ms: 5_000, file: '', detail: '', ramp_ms: 0 };
  if ('bank' in v && !whole(v.bank, 1, 5)) return bad(`${where}.bank`, 'is a bank from 1 to 5');
  if ('slot' in v && !whole(v.slot, 1, 24)) return bad(`${where}.slot`, 'is a slot from 1 to 24');
  if ('show' in v && v.show !== null && (typeof v.show !== 'string' || !world.schedule.find(v.show))) return bad(`${where}.show`, 'is a show’s slug or null');
  if ('mode' in v && !modes.includes(v.mode as Cart['mode'])) return bad(`${where}.mode`, 'is one_shot, bed or sweeper');
  for (const key of ['label', 'detail'] as const) if (key in v && typeof v[key] !== 'string') return bad(`${where}.${key}`, 'is text');
  for (const key of ['duration_ms', 'ramp_ms'] as const) if (key in v && !whole(v[key], 0, Number.MAX_SAFE_INTEGER)) return bad(`${where}.${key}`, 'is a whole number of milliseconds');
  if ('missing' in v && typeof v.missing !== 'boolean') return bad(`${where}.missing`, 'is true or false');
  Object.assign(next, Object.fromEntries(['bank', 'slot', 'show', 'mode', 'label', 'detail', 'duration_ms', 'ramp_ms'].filter((k) => k in v).map((k) => [k, v[k]])));
  if (v.missing === true) next.file = null;
  else if (next.file === null ? v.missing === false : !old) next.file = `${next.show ?? 'station'}/${id}.flac`;
  return next;
}

// Applies the `carts` fact. Everything is checked before anything changes,
// since the library is not part of the studio that a refused patch puts back.
export function cartsFact(world: World, v: unknown): Refusal | null {
  if (!isObj(v)) return bad('carts', 'is {"sounding"?, "importing"?, "catalogue"?}');
  const stray = Object.keys(v).find((k) => !['sounding', 'importing', 'catalogue'].includes(k));
  if (stray !== undefined) return bad(`carts.${stray}`, 'is not a cart fact the simulated station knows');
  const s = world.studio.state;

  let sounding: Sounding[] | null = null;
  if ('sounding' in v) {
    if (!Array.isArray(v.sounding)) return bad('carts.sounding', 'is a list of sounding carts');
    sounding = [];
    for (const [i, raw] of v.sounding.entries()) {
      const entry = soundingEntry(world, raw, `carts.sounding[${i}]`, s.next_player + i + 1);
      if (isRefusal(entry)) return entry;
      sounding.push(entry);
    }
  }
  if ('importing' in v && v.importing !== null) {
    const imp = v.importing;
    if (!isObj(imp) || !whole(imp.done, 0, Number.MAX_SAFE_INTEGER) || !whole(imp.total, 1, Number.MAX_SAFE_INTEGER)) {
      return bad('carts.importing', 'is {"done", "total"} or null');
    }
  }
  const edits: [string, Cart | null][] = [];
  if ('catalogue' in v) {
    if (!isObj(v.catalogue)) return bad('carts.catalogue', 'maps cart ids to their fields, or null');
    for (const [id, raw] of Object.entries(v.catalogue)) {
      const edit = readEdit(world, id, raw, `carts.catalogue.${id}`);
      if (isRefusal(edit)) return edit;
      edits.push([id, edit]);
    }
  }

  if (sounding !== null) {
    s.sounding = sounding;
    s.next_player += sounding.length;
  }
  if ('importing' in v) s.carts_importing = v.importing as { done: number; total: number } | null;
  if (edits.length > 0) {
    for (const [id, cart] of edits) world.library.put(id, cart);
    s.carts_version += 1;
  }
  return null;
}
