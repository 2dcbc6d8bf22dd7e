import { describe, expect, it } from 'vitest';
import { catalogue, NOW, sounding, studioCartsOf } from '../core/cart-fixtures';
import { cartGlance } from './cart-glance';

describe('the desk’s glance at the carts', () => {
  it('shows the top row of the bank in view: a sounding cart’s time left, a bed’s loop, a missing file, a duration and empty slots', () => {
    const carts = studioCartsOf({ sounding: [sounding({ cart: 'mt-1', ends_ms: NOW + 4_200 }), sounding({ cart: 'st-bed', ends_ms: null })] });
    const glance = cartGlance(catalogue(), carts, 1, NOW);
    expect([glance.title, glance.line, glance.colour]).toEqual(['Carts · Morning Tide', 'bank 1, show', 'var(--cart-3)']);
    expect(glance.slots.map((s) => [s.label, s.sub, s.progress !== null])).toEqual([
      ['Theme', '−0:05', true],
      ['Sting', '0:06', false],
      ['Old sting', 'file missing', false],
      ['Empty', 'no cart', false],
      ['Empty', 'no cart', false],
      ['Empty', 'no cart', false],
    ]);
    expect(glance.slots[3]?.spoken).toBe('F4, empty slot');
    expect(cartGlance(catalogue(), carts, 2, NOW).slots[0]).toMatchObject({ label: 'Calm bed', sub: 'loop', progress: 1 });
  });

  it('names a bank that has not been made by its number, in plain ink', () => {
    expect(cartGlance(catalogue(), studioCartsOf(), 5, NOW)).toMatchObject({ title: 'Carts · Bank 5', line: 'bank 5', colour: 'var(--ink)' });
  });
});
