import { describe, expect, it } from 'vitest';
import { cart, NOW, sounding, studioCartsOf } from '../core/cart-fixtures';
import { cartTime, padStatus } from '../core/cart-pads';
import { duckedWhy, padWords } from './pad-words';

describe('a pad’s state, time and words', () => {
  const theme = cart({ id: 'mt-1', bank: 1, slot: 1, label: 'Theme', duration_ms: 12_000 });
  const bed = cart({ id: 'bed', bank: 2, slot: 1, label: 'Calm bed', mode: 'bed', duration_ms: 90_000 });

  it.each([
    ['4.5 s left is ending', theme, sounding({ cart: 'mt-1', ends_ms: NOW + 4_500 }), 'ending', '−0:05', 'ending'],
    ['5 s left is playing', theme, sounding({ cart: 'mt-1', ends_ms: NOW + 5_000 }), 'playing', '−0:05', 'playing'],
    ['a bed without an end loops at full progress', bed, sounding({ cart: 'bed', started_ms: NOW - 40_000, ends_ms: null }), 'playing', '0:40', 'loop · playing'],
    ['a cued cart is in the headphones', theme, sounding({ cart: 'mt-1', cue: true }), 'cued', '−0:05', 'in your headphones'],
    ['a stopping cart is fading', theme, sounding({ cart: 'mt-1', stopping: true }), 'stopping', '−0:05', 'fading'],
  ])('%s', (_, padCart, entry, state, time, line) => {
    const carts = studioCartsOf({ sounding: [entry] });
    const status = padStatus(padCart, carts, NOW);
    expect(status.state).toBe(state);
    const words = padWords('1', padCart, status, carts, () => 'a sweeper is playing');
    expect([words.time, words.line]).toEqual([time, line]);
  });

  it('gives a bed full progress, and an end before the start full progress too', () => {
    const backwards = sounding({ cart: 'mt-1', started_ms: NOW + 10_000, ends_ms: NOW + 5_000 });
    expect(padStatus(theme, studioCartsOf({ sounding: [backwards] }), NOW).progress).toBe(1);
    const half = sounding({ cart: 'mt-1', started_ms: NOW - 6_000, ends_ms: NOW + 6_000 });
    expect(padStatus(theme, studioCartsOf({ sounding: [half] }), NOW).progress).toBe(0.5);
  });

  it('reads the newest entry of a cart that sounds twice', () => {
    const carts = studioCartsOf({ sounding: [sounding({ cart: 'mt-1', stopping: true }), sounding({ cart: 'mt-1', started_ms: NOW })] });
    expect(padStatus(theme, carts, NOW).state).toBe('playing');
  });

  it.each([
    ['marked missing', cart({ id: 'x', bank: 1, slot: 1, missing: true }), new Set<string>()],
    ['without a file', cart({ id: 'x', bank: 1, slot: 1, file: null }), new Set<string>()],
    ['listed missing in the snapshot', cart({ id: 'x', bank: 1, slot: 1 }), new Set(['x'])],
  ])('a cart %s is missing and says the key does nothing', (_, padCart, missing) => {
    const carts = studioCartsOf({ missing });
    const status = padStatus(padCart, carts, NOW);
    expect(status.state).toBe('missing');
    expect(padWords('Q', padCart, status, carts, () => '').spoken).toBe('Q, x, one-shot, 0:06, file missing, the key does nothing');
  });

  it('says an empty slot and an idle cart with its ramp, rounded up', () => {
    const carts = studioCartsOf();
    expect(padWords('N', null, padStatus(null, carts, NOW), carts, () => '')).toMatchObject({
      line: 'No cart here yet. Upload one to fill this slot.',
      spoken: 'N, empty slot',
    });
    const sting = cart({ id: 's', bank: 1, slot: 2, label: 'Sting', duration_ms: 3_001, ramp_ms: 2_500 });
    expect(padWords('2', sting, padStatus(sting, carts, NOW), carts, () => '')).toEqual({
      line: 'ramp 3 s to the vocal',
      time: '0:04',
      ducked: null,
      spoken: '2, Sting, one-shot, 0:04',
    });
  });

  it('speaks a playing cart’s time left and a ducked bed', () => {
    const carts = studioCartsOf({ ducked: true, micOpen: true, sounding: [sounding({ cart: 'mt-1', ends_ms: NOW + 7_200 }), sounding({ cart: 'bed', ends_ms: null })] });
    expect(padWords('1', theme, padStatus(theme, carts, NOW), carts, () => '').spoken).toBe('1, Theme, one-shot, 0:12, playing, 0:08 left');
    const words = padWords('A', bed, padStatus(bed, carts, NOW), carts, () => 'Maya Okafor’s mic is open');
    expect(words.spoken).toBe('A, Calm bed, bed, 1:30, looping, ducked');
    expect(words.ducked).toBe('ducked −12 dB · Maya Okafor’s mic is open');
  });

  it.each([
    [0, '0:00'],
    [1, '0:01'],
    [999, '0:01'],
    [1_000, '0:01'],
    [1_001, '0:02'],
    [3_599_001, '1:00:00'],
  ])('rounds %i ms up to %s', (ms, text) => {
    expect(cartTime(ms)).toBe(text);
  });

  it.each([
    ['a sweeper when no mic is open', false, [{ name: 'Maya', on_air: true, mute: false, present: true }], 'a sweeper is playing'],
    ['the first open, present source', true, [{ name: 'Tom', on_air: true, mute: true }, { name: 'Away', on_air: true, present: false }, { name: 'Maya', on_air: true }], 'Maya’s mic is open'],
    ['a mic when no source can be named', true, [], 'a mic is open'],
  ])('beds duck under %s', (_, micOpen, sources, why) => {
    expect(duckedWhy(studioCartsOf({ micOpen }), sources)).toBe(why);
  });
});
