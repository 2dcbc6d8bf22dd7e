import { describe, expect, it } from 'vitest';
import { jumpedSelection, keptSelection, movedSelection } from './queue';

const queue = ['ann', 'ben', 'cy', 'dee'].map((identity) => ({ identity }));

describe('moving the selection', () => {
  it.each<[string, string | null, number, string | null]>([
    ['down from none selects the first', null, 1, 'ann'],
    ['up from none selects the first', null, -1, 'ann'],
    ['down', 'ann', 1, 'ben'],
    ['up', 'cy', -1, 'ben'],
    ['up at the top stays', 'ann', -1, 'ann'],
    ['down at the bottom stays', 'dee', 1, 'dee'],
    ['from a caller who has left, the first', 'gone', 1, 'ann'],
  ])('%s', (_case, selected, delta, expected) => {
    expect(movedSelection(queue, selected, delta)).toBe(expected);
  });

  it('selects nobody in an empty queue', () => {
    expect(movedSelection([], null, 1)).toBeNull();
  });
});

describe('jumping to a caller', () => {
  it.each<[string, string | null, number, string | null]>([
    ['1 from none', null, 1, 'ann'],
    ['4 with 4', 'ann', 4, 'dee'],
    ['9 with 4 does nothing', 'ben', 9, 'ben'],
    ['9 with 4 and none selected', null, 9, null],
  ])('%s', (_case, selected, n, expected) => {
    expect(jumpedSelection(queue, selected, n)).toBe(expected);
  });
});

describe('the selection after a snapshot', () => {
  it.each<[string, string | null, string | null]>([
    ['none selects the first', null, 'ann'],
    ['a caller still queued stays', 'cy', 'cy'],
    ['a caller who left leaves no selection', 'gone', null],
  ])('%s', (_case, selected, expected) => {
    expect(keptSelection(queue, selected)).toBe(expected);
  });

  it('selects the first again on the snapshot after the selected caller left', () => {
    const after = keptSelection(queue, 'gone');
    expect(keptSelection(queue, after)).toBe('ann');
  });
});
