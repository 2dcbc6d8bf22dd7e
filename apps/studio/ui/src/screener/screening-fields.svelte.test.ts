import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { caller } from '../core/caller-fixture';
import type { QueueCaller } from '../core/snapshot';
import { SAVE_AFTER_MS, ScreeningFields, type Fields } from './screening-fields.svelte';

describe('the screening fields', () => {
  let saved: [string, Fields][];
  let queue: Set<string>;
  let refuse: boolean;
  let fields: ScreeningFields;
  const ann = caller({ identity: 'ann', line: 'About the bridge' });
  const ben = caller({ identity: 'ben', line: 'Lost cat' });

  beforeEach(() => {
    vi.useFakeTimers();
    saved = [];
    queue = new Set(['ann', 'ben']);
    refuse = false;
    fields = new ScreeningFields(
      (identity, values) => {
        saved.push([identity, values]);
        return refuse ? Promise.reject(new Error('At most 300 characters.')) : Promise.resolve();
      },
      (identity) => queue.has(identity),
    );
    fields.show(ann);
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it('saves once after a pause in typing', () => {
    fields.focused = true;
    fields.edit('line', 'A');
    vi.advanceTimersByTime(SAVE_AFTER_MS - 1);
    fields.edit('line', 'Ab');
    vi.advanceTimersByTime(SAVE_AFTER_MS - 1);
    expect(saved).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(saved).toEqual([['ann', { line: 'Ab', note: '', name_on_air: '' }]]);
  });

  it('saves at once on leaving the field, and not again when the timer would have run out', () => {
    fields.focused = true;
    fields.edit('note', 'Nervous, first call');
    fields.left();
    vi.advanceTimersByTime(SAVE_AFTER_MS * 2);
    expect(saved.map(([identity, values]) => [identity, values.note])).toEqual([['ann', 'Nervous, first call']]);
  });

  it('sends a pending save to the caller it was typed for when the selection moves', () => {
    fields.edit('name_on_air', 'Annie');
    fields.show(ben);
    vi.advanceTimersByTime(SAVE_AFTER_MS);
    expect(saved).toEqual([['ann', { line: 'About the bridge', note: '', name_on_air: 'Annie' }]]);
    expect(fields.values.line).toBe('Lost cat');
  });

  it('saves nothing for a caller who left the queue, nor for the one selected after', () => {
    fields.edit('line', 'Typed for Ann');
    queue.delete('ann');
    fields.show(ben);
    vi.advanceTimersByTime(SAVE_AFTER_MS);
    expect(saved).toEqual([]);
  });

  it.each<[string, boolean, string]>([
    ['refills from a snapshot while no field has the focus', false, 'Station text'],
    ['keeps what is typed while a field has the focus', true, 'Typed'],
  ])('%s', (_case, focused, expected) => {
    fields.focused = true;
    fields.edit('line', 'Typed');
    vi.advanceTimersByTime(SAVE_AFTER_MS);
    fields.focused = focused;
    const update: QueueCaller = { ...ann, line: 'Station text' };
    fields.show(update);
    expect(fields.values.line).toBe(expected);
  });

  it('keeps the text of a refused save against the next snapshot, and tries again on leaving', async () => {
    refuse = true;
    fields.edit('line', 'x'.repeat(301));
    vi.advanceTimersByTime(SAVE_AFTER_MS);
    await vi.runAllTimersAsync();
    fields.show({ ...ann });
    expect(fields.values.line).toBe('x'.repeat(301));
    fields.left();
    expect(saved).toHaveLength(2);
  });
});
