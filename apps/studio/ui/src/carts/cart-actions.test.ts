import { describe, expect, it } from 'vitest';
import { cartDecision, movedFocus, type CartAction, type CartContext } from './cart-actions';
import { catalogue, NOW, sounding, studioCartsOf } from '../core/cart-fixtures';
import { soundingItems } from './wall-words';

function ctx(fields: Partial<CartContext> = {}): CartContext {
  return { catalogue: catalogue(), carts: studioCartsOf(), bank: 1, focus: null, ...fields };
}

describe('cart actions', () => {
  it.each<[string, CartAction, Partial<CartContext>, unknown]>([
    ['F1 fires slot 1 of the current bank: the show’s cart', { type: 'cart', n: 1 }, {}, { kind: 'send', body: { op: 'toggle', cart: 'mt-1' } }],
    ['⇧ with a key cues', { type: 'cart-cue', slot: 2 }, {}, { kind: 'send', body: { op: 'cue', cart: 'mt-2' } }],
    ['a key fires in the bank in view', { type: 'cart-key', slot: 1 }, { bank: 2 }, { kind: 'send', body: { op: 'toggle', cart: 'st-bed' } }],
    ['Enter fires the focused pad', { type: 'cart-enter' }, { focus: 2 }, { kind: 'send', body: { op: 'toggle', cart: 'mt-2' } }],
    ['Enter without a focused pad does nothing', { type: 'cart-enter' }, {}, { kind: 'none' }],
    ['⌃F3 chooses bank 3', { type: 'bank', n: 3 }, {}, { kind: 'bank', n: 3 }],
    ['a bank outside 1 to 5 is ignored', { type: 'bank', n: 6 }, {}, { kind: 'none' }],
  ])('%s', (_, action, fields, decision) => {
    expect(cartDecision(action, ctx(fields))).toEqual(decision);
  });

  it('tells of an empty slot by its key, and of a missing file by the cart’s label', () => {
    expect(cartDecision({ type: 'cart-key', slot: 8 }, ctx())).toEqual({
      kind: 'note',
      tone: 'good',
      title: 'No cart here yet',
      message: 'Slot W of this bank is empty. Picking a cart from the library is not built yet; a cart is uploaded to its slot, or comes with a pack.',
    });
    expect(cartDecision({ type: 'cart', n: 3 }, ctx())).toMatchObject({ kind: 'note', tone: 'serious', title: 'File missing', message: '“Old sting” has no file. Re-link it in the library. The key does nothing.' });
  });

  it.each([
    ['nothing sounds', [], 'none', 'none'],
    ['only a cued cart sounds', [sounding({ cart: 'mt-1', cue: true })], 'none', 'send'],
    ['only a stopping cart sounds', [sounding({ cart: 'mt-1', stopping: true })], 'none', 'send'],
    ['a cart plays', [sounding({ cart: 'mt-1' })], 'send', 'send'],
  ])('when %s, Space sends %s and a fade sends %s', (_, entries, stop, fade) => {
    const carts = studioCartsOf({ sounding: entries });
    expect(cartDecision({ type: 'cart-stop-last' }, ctx({ carts })).kind).toBe(stop);
    expect(cartDecision({ type: 'fade-all' }, ctx({ carts })).kind).toBe(fade);
  });

  it.each([
    [6, 1, 0, 6],
    [20, 0, 1, 20],
    [1, -1, 0, 1],
    [1, 0, -1, 1],
    [null, 1, 0, 2],
    [7, 0, -1, 1],
    [18, 1, 1, 24],
  ])('from pad %s an arrow (%i, %i) moves the focus to %i', (from, dx, dy, to) => {
    expect(movedFocus(from, dx, dy)).toBe(to);
  });
});

describe('what is sounding', () => {
  it('keys a cart by its letter here, by its bank elsewhere, and labels a stranger', () => {
    const carts = studioCartsOf({
      ducked: true,
      sounding: [
        sounding({ cart: 'st-bed', ends_ms: null, started_ms: NOW - 61_000 }),
        sounding({ cart: 'mt-2', cue: true }),
        sounding({ cart: 'st-1' }),
        sounding({ cart: 'elsewhere', label: 'Old jingle', stopping: true }),
        sounding({ cart: 'nobody', ends_ms: NOW + 2_000 }),
      ],
    });
    expect(soundingItems(catalogue(), carts, 1, NOW).map((i) => [i.label, i.key, i.time, i.word])).toEqual([
      ['Calm bed', '⌃F2 1', '1:01', 'loop · ducked'],
      ['Sting', '2', '−0:05', 'cue · headphones'],
      // The station's bank 1 is hidden by the show's, so its cart has no key.
      ['Station ident', '', '−0:05', 'playing'],
      ['Old jingle', '', '−0:05', 'fading'],
      ['A cart', '', '−0:02', 'ending'],
    ]);
  });
});
