import { flushSync } from 'svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { ui } from '../core/ui-state.svelte';
import { tick } from './tick';

beforeEach(() => ui.reset());

describe('the tick', () => {
  it('lets an armed action lapse after 3 seconds', () => {
    ui.armed = { what: 'dump', when: 10_000 };
    tick(13_000);
    expect(ui.armed).not.toBeNull();
    tick(13_001);
    expect(ui.armed).toBeNull();
  });

  it('ends the note and the step note at their end times', () => {
    ui.showNote('good', 'Saved', 'The show keeps its step.', 6000);
    const until = ui.note!.until;
    ui.offNote = { kind: 'dump', title: 'Dump is off at Solo', message: '…', until: until + 6000 };

    tick(until - 1);
    expect(ui.note).not.toBeNull();
    tick(until);
    expect(ui.note).toBeNull();
    expect(ui.offNote).not.toBeNull();
    tick(until + 6000);
    expect(ui.offNote).toBeNull();
  });

  it('refreshes the clock the surfaces count from, for whatever shows it', () => {
    const seen: number[] = [];
    const stop = $effect.root(() => {
      $effect(() => void seen.push(ui.now));
    });
    flushSync();
    tick(42_000);
    flushSync();
    tick(42_100);
    flushSync();
    stop();
    tick(42_200);
    flushSync();

    expect(seen.slice(1)).toEqual([42_000, 42_100]);
    expect(ui.now).toBe(42_200);
  });
});

describe('the window’s note', () => {
  it('is one at a time, each new one seen as new', () => {
    ui.showNote('warning', 'Not done', 'The desk is busy.');
    const first = ui.note!;
    ui.showNote('warning', 'Not done', 'The desk is busy.');
    expect(ui.note!.id).not.toBe(first.id);
    expect(ui.note!.until - Date.now()).toBeLessThanOrEqual(6000);
  });
});
