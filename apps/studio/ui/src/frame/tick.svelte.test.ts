import { flushSync } from 'svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { held } from '../core/held.svelte';
import { runResets } from '../core/leaving';
import { notes } from '../core/notes.svelte';
import { studio } from '../core/studio.svelte';
import { tick, untilNextTenth } from './tick';

beforeEach(() => runResets());

describe('the tick', () => {
  it('lets an armed action lapse after 3 seconds', () => {
    held.armed = { what: 'dump', when: 10_000 };
    tick(13_000);
    expect(held.armed).not.toBeNull();
    tick(13_001);
    expect(held.armed).toBeNull();
  });

  it('ends the note and the step note at their end times', () => {
    notes.showNote('good', 'Saved', 'The show keeps its step.', 6000);
    const until = notes.note!.until;
    notes.offNote = { kind: 'dump', title: 'Dump is off at Solo', message: '…', until: until + 6000 };

    tick(until - 1);
    expect(notes.note).not.toBeNull();
    tick(until);
    expect(notes.note).toBeNull();
    expect(notes.offNote).not.toBeNull();
    tick(until + 6000);
    expect(notes.offNote).toBeNull();
  });

  it('refreshes the clock the surfaces count from, for whatever shows it', () => {
    const seen: number[] = [];
    const stop = $effect.root(() => {
      $effect(() => void seen.push(studio.now));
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
    expect(studio.now).toBe(42_200);
  });

  it('wakes what counts in whole seconds once a second, on the station’s clock', () => {
    studio.skew = 250;
    const seen: number[] = [];
    const stop = $effect.root(() => {
      $effect(() => void seen.push(studio.second));
    });
    for (let now = 41_700; now <= 42_800; now += 100) {
      tick(now);
      flushSync();
    }
    stop();

    expect(seen).toEqual([41_000, 42_000, 43_000]);
  });
});

describe('the window’s note', () => {
  it('is one at a time, each new one seen as new', () => {
    notes.showNote('warning', 'Not done', 'The desk is busy.');
    const first = notes.note!;
    notes.showNote('warning', 'Not done', 'The desk is busy.');
    expect(notes.note!.id).not.toBe(first.id);
    expect(notes.note!.until - Date.now()).toBeLessThanOrEqual(6000);
  });
});

describe('the tick’s timing', () => {
  it.each([
    ['on a tenth', 10_000, 0, 100],
    ['just past one', 10_001, 0, 99],
    ['with the station ahead', 10_000, 30, 70],
    ['with the station behind', 10_000, -30, 30],
    ['with the station behind by more than a tenth', 10_050, -1_130, 80],
  ])('waits for the station’s next tenth %s', (_case, now, skew, wait) => {
    expect(untilNextTenth(now, skew)).toBe(wait);
  });
});
