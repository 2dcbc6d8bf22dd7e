import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyCommandAnswer, applySnapshot, snapshotSteps } from './apply-snapshot';
import { runResets } from './leaving';
import { nav } from './navigation.svelte';
import type { Snapshot, StepRecord } from './snapshot';
import { studio } from './studio.svelte';

function step(word: string, show: string | null = 'morning-tide', onAir = true): StepRecord {
  return {
    step: word,
    show: show === null ? null : { name: show, slug: show },
    on_air: onAir,
    may_change: false,
    next: null,
  };
}

function snapshot(nowMs: number, stepRecord: StepRecord = step('guests')): Snapshot {
  return { now_ms: nowMs, station: 'Kestrel Radio', step: stepRecord };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  runResets();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('station time', () => {
  it('is the local clock corrected by the latest snapshot’s clock', () => {
    applySnapshot(snapshot(1_004_500));
    expect(studio.skew).toBe(4500);
    vi.advanceTimersByTime(2000);
    expect(studio.stationTime()).toBe(1_006_500);

    applySnapshot(snapshot(990_000));
    expect(studio.stationTime()).toBe(990_000);
  });
});

describe('the snapshot in force', () => {
  it('takes every pushed snapshot, also one older than the one in force', () => {
    applySnapshot(snapshot(2_000_000));
    applySnapshot(snapshot(1_500_000, step('solo')));
    expect(studio.view?.now_ms).toBe(1_500_000);
    expect(studio.stepInForce).toBe('solo');
  });

  it('takes a command’s answer only when it is not older than the snapshot in force', () => {
    applySnapshot(snapshot(2_000_000, step('callers')));

    expect(applyCommandAnswer(snapshot(1_999_999, step('solo')))).toBe(false);
    expect(studio.stepInForce).toBe('callers');

    expect(applyCommandAnswer(snapshot(2_000_000, step('guests')))).toBe(true);
    expect(studio.stepInForce).toBe('guests');
  });

  it.each([
    ['an empty object', {}],
    ['an answer that is not a snapshot', { words: 'Playout is restarting.' }],
    ['nothing', undefined],
  ])('never takes %s from a command', (_case, answer) => {
    applySnapshot(snapshot(2_000_000));
    expect(applyCommandAnswer(answer)).toBe(false);
    expect(studio.view?.now_ms).toBe(2_000_000);
  });

  it('takes a command’s answer before any snapshot has come', () => {
    expect(applyCommandAnswer(snapshot(5))).toBe(true);
    expect(studio.view?.now_ms).toBe(5);
  });

  it('counts a step that is none of the four as Full', () => {
    applySnapshot(snapshot(1, step('everything')));
    expect(studio.stepInForce).toBe('full');
  });
});

describe('showing everything', () => {
  it.each([
    ['a step of Full', step('full'), false],
    ['another show on air', step('guests', 'midday-mix'), false],
    ['the same show at the same step', step('guests'), true],
    ['another show that is not on air', step('guests', 'midday-mix', false), true],
  ])('after a snapshot with %s is %s', (_case, next, stays) => {
    applySnapshot(snapshot(1, step('guests')));
    nav.setShowAll(true);
    expect(nav.showAll).toBe(true);

    applySnapshot(snapshot(2, next));
    expect(nav.showAll).toBe(stays);
  });

  it('cannot be turned on at Full', () => {
    applySnapshot(snapshot(1, step('full')));
    nav.setShowAll(true);
    expect(nav.showAll).toBe(false);
  });

  it('offers the Screener tab only while the effective step is Full', () => {
    applySnapshot(snapshot(1, step('full')));
    nav.tab = 'screener';
    applySnapshot(snapshot(2, step('guests')));
    expect(nav.tab).toBe('desk');

    nav.setShowAll(true);
    nav.tab = 'screener';
    nav.setShowAll(false);
    expect(nav.tab).toBe('desk');
  });
});

describe('the steps other surfaces add', () => {
  it('runs them in order around the snapshot coming into force', () => {
    const order: string[] = [];
    const previous = snapshot(1);
    applySnapshot(previous);
    const letGo = vi.spyOn(snapshotSteps, 'placesLetGo').mockImplementation((next) => {
      order.push('let go');
      return { ...next, post: null };
    });
    vi.spyOn(snapshotSteps, 'handover').mockImplementation((_next, before) => {
      order.push(`handover sees ${before?.now_ms} in force`);
    });
    vi.spyOn(snapshotSteps, 'carts').mockImplementation((next) => {
      order.push(`carts see ${studio.view === next ? 'the new one' : 'an old one'} in force`);
    });

    applySnapshot({ ...snapshot(2), post: { link_lost: {} } });

    expect(order).toEqual(['let go', 'handover sees 1 in force', 'carts see the new one in force']);
    expect(letGo).toHaveBeenCalledOnce();
    expect(studio.view?.post).toBeNull();
  });
});
