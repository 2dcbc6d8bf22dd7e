// A small catalogue and snapshot carts for the cart tests: a station bank 1
// and a show's bank 1 over it, a station bank 2, and a station bank 3 that
// only a show's catalogue would hide. Each call builds fresh objects.

import type { SoundingCart, StudioCarts } from './studio-carts';
import type { Catalogue, CatalogueCart } from './cart-catalogue';

export const NOW = 1_000_000;

export function cart(fields: Partial<CatalogueCart> & Pick<CatalogueCart, 'id' | 'bank' | 'slot'>): CatalogueCart {
  return {
    show: null,
    label: fields.id,
    mode: 'one_shot',
    duration_ms: 6_000,
    file: `${fields.id}.flac`,
    missing: false,
    detail: '',
    ramp_ms: 0,
    ...fields,
  };
}

export function catalogue(fields: Partial<Catalogue> = {}): Catalogue {
  return {
    version: 3,
    show: 'morning-tide',
    loudness_lufs: -16,
    banks: [
      { number: 1, show: null, name: 'Idents', colour_slot: 1 },
      { number: 2, show: null, name: 'Beds', colour_slot: 4 },
      { number: 1, show: 'morning-tide', name: 'Morning Tide', colour_slot: 3 },
    ],
    carts: [
      cart({ id: 'st-1', bank: 1, slot: 1, label: 'Station ident' }),
      cart({ id: 'mt-1', bank: 1, slot: 1, show: 'morning-tide', label: 'Theme' }),
      cart({ id: 'mt-2', bank: 1, slot: 2, show: 'morning-tide', label: 'Sting', ramp_ms: 2_500 }),
      cart({ id: 'mt-gone', bank: 1, slot: 3, show: 'morning-tide', label: 'Old sting', file: null, missing: true }),
      cart({ id: 'st-bed', bank: 2, slot: 1, label: 'Calm bed', mode: 'bed', duration_ms: 90_000 }),
    ],
    ...fields,
  };
}

export function sounding(fields: Partial<SoundingCart> & Pick<SoundingCart, 'cart'>): SoundingCart {
  return { cue: false, stopping: false, started_ms: NOW - 1_000, ends_ms: NOW + 5_000, label: '', ...fields };
}

export function studioCartsOf(fields: Partial<StudioCarts> = {}): StudioCarts {
  return {
    version: 3,
    sounding: [],
    missing: new Set(),
    desk: true,
    deskError: null,
    importing: null,
    micOpen: false,
    ducked: false,
    ...fields,
  };
}
