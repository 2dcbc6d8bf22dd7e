import { describe, expect, it } from 'vitest';
import { studioCarts } from './studio-carts';
import { readCatalogue } from './cart-catalogue';
import { cart, catalogue, NOW } from './cart-fixtures';
import { resolveBank } from './cart-pads';

describe('resolving a bank number', () => {
  it.each([
    ['a show’s bank 1 wins over the station’s, which it names', 1, 'Morning Tide', 'Idents', ['mt-1', 'mt-2', 'mt-gone']],
    ['the station’s bank 2 alone shows the station’s carts', 2, 'Beds', null, ['st-bed']],
    ['bank 4, not made, has no carts', 4, null, null, []],
  ])('%s', (_, n, name, replaces, ids) => {
    const resolved = resolveBank(catalogue(), n);
    expect(resolved.bank?.name ?? null).toBe(name);
    expect(resolved.replaces?.name ?? null).toBe(replaces);
    expect(resolved.pads.filter((c) => c !== null).map((c) => c.id)).toEqual(ids);
    expect(resolved.pads).toHaveLength(24);
  });

  it('keeps the first of two carts listed in one slot', () => {
    const two = catalogue({ carts: [cart({ id: 'first', bank: 2, slot: 5 }), cart({ id: 'second', bank: 2, slot: 5 })] });
    expect(resolveBank(two, 2).pads[4]?.id).toBe('first');
  });

  it('leaves out banks and carts that cannot be placed, and reads an unknown mode as one-shot', () => {
    const read = readCatalogue({
      version: 1,
      banks: [{ number: 6, name: 'Six' }, { number: 1, name: 'One', colour_slot: 13 }],
      carts: [
        { id: 'a', bank: 1, slot: 25 },
        { id: 'b', bank: 1, slot: 2, mode: 'loop', label: 'B' },
        { id: 'c', bank: 0, slot: 1 },
        'nonsense',
      ],
    });
    expect(read?.banks).toEqual([{ number: 1, show: null, name: 'One', colour_slot: null }]);
    expect(read?.carts.map((c) => [c.id, c.mode])).toEqual([['b', 'one_shot']]);
    expect(readCatalogue(['not', 'an', 'object'])).toBeNull();
  });
});

describe('the snapshot’s carts', () => {
  it('reads odd fields as nothing rather than failing', () => {
    const read = studioCarts({ now_ms: NOW, carts: { version: 'x', sounding: [{ cart: 'a', started_ms: 1, ends_ms: 'soon' }, { cart: 5 }], missing: [1, 'b'], importing: { done: 1 } } });
    expect(read).toMatchObject({ version: null, desk: true, importing: null });
    expect(read.sounding).toEqual([{ cart: 'a', cue: false, stopping: false, started_ms: 1, ends_ms: null, label: '' }]);
    expect([...read.missing]).toEqual(['b']);
    expect(studioCarts(null).sounding).toEqual([]);
  });
});
