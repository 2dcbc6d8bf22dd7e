import { describe, expect, it } from 'vitest';
import { placeTooltip } from './tooltip-place';

const window = { width: 800, height: 600 };
const size = { width: 200, height: 60 };

describe('a tooltip’s place', () => {
  it.each([
    ['below an anchor with room under it', { top: 100, left: 300, width: 80, height: 20 }, { top: 126, left: 240, above: false }],
    ['above an anchor at the foot of the window', { top: 560, left: 300, width: 80, height: 20 }, { top: 494, left: 240, above: true }],
    // Fitting nowhere, it stays below rather than leaving the top of the window.
    ['below when it fits neither way', { top: 30, left: 300, width: 80, height: 540 }, { top: 576, left: 240, above: false }],
    ['4 px inside the left edge', { top: 100, left: 0, width: 20, height: 20 }, { top: 126, left: 4, above: false }],
    ['4 px inside the right edge', { top: 100, left: 780, width: 20, height: 20 }, { top: 126, left: 596, above: false }],
  ])('%s', (_case, anchor, expected) => {
    expect(placeTooltip(anchor, size, window)).toEqual(expected);
  });
});
