import { afterEach, describe, expect, it } from 'vitest';
import { endShow } from './air.ts';
import { cartCommand } from './carts.ts';
import { deskCommand } from './desk.ts';
import { screenerCommand } from './screener.ts';
import { testClock, testKey } from './testing.ts';
import { World } from './world.ts';

const station = { kind: 'station' } as const;
let worlds: World[] = [];

function world(seed: 'demo' | 'empty' = 'demo'): World {
  const w = new World({ seed, clock: testClock, key: testKey, version: '1.1.0', keepAliveMs: 60_000 });
  worlds.push(w);
  return w;
}

function view(w: World): any {
  w.studio.advance();
  return w.snapshot(station);
}

function source(snapshot: any, identity: string): any {
  return snapshot.sources.find((s: any) => s.identity === identity);
}

afterEach(() => {
  for (const w of worlds) w.close();
  worlds = [];
});

describe('desk commands', () => {
  it.each([
    ['on_air', 'dj-joel-brandt', 'on_air', true],
    ['mute', 'guest-tom-reyes', 'mute', true],
    ['cue', 'caller-1', 'cue', true],
    ['on_air', 'caller-1', 'on_air', true],
  ])('%s for %s changes the next snapshot', (op, identity, field, on) => {
    const w = world();
    expect(source(view(w), identity)[field]).toBe(!on);
    expect(deskCommand(w.studio, { op, identity, on })).toBeNull();
    expect(source(view(w), identity)[field]).toBe(on);
  });

  it('marks a caller as taken once the presenter cues them', () => {
    const w = world();
    expect(source(view(w), 'caller-1').caller.taken).toBe(false);
    deskCommand(w.studio, { op: 'cue', identity: 'caller-1', on: true });
    expect(source(view(w), 'caller-1').caller.taken).toBe(true);
  });

  it('refuses an identity that is not on the desk, and every command while the desk is away', () => {
    const w = world();
    expect(deskCommand(w.studio, { op: 'on_air', identity: 'nobody', on: true })).toMatchObject({ status: 404, field: 'identity' });
    w.studio.state.desk.reachable = false;
    w.studio.state.desk.error = 'no route to the mixer';
    expect(deskCommand(w.studio, { op: 'on_air', identity: 'dj-joel-brandt', on: true })).toMatchObject({
      status: 503,
      error: 'The desk is not answering: no route to the mixer.',
    });
    expect(source(view(w), 'dj-joel-brandt').on_air).toBe(false);
  });

  it('dumps the delay, which then fills again over time and cannot be dumped while empty', () => {
    const w = world();
    expect(deskCommand(w.studio, { op: 'dump' })).toBeNull();
    let delay = view(w).desk.delay;
    expect(delay).toMatchObject({ delay_ms: 0, rebuilding: true, dumps: 1, dumped_at_ms: testClock });
    expect(view(w).listener_delay.desk_ms).toBe(0);
    expect(deskCommand(w.studio, { op: 'dump' })).toMatchObject({ status: 422 });

    w.clock.advance(20_000);
    delay = view(w).desk.delay;
    expect(delay.delay_ms).toBeGreaterThan(0);
    expect(delay.delay_ms).toBeLessThan(15_000);
    expect(delay.rebuilding).toBe(true);

    w.clock.advance(120_000);
    expect(view(w).desk.delay).toMatchObject({ delay_ms: 15_000, rebuilding: false, dumps: 1 });
  });

  it('refuses Dump below the Callers step', () => {
    const w = world();
    w.schedule.setStep('morning-tide', 'guests');
    expect(deskCommand(w.studio, { op: 'dump' })).toMatchObject({ status: 422, error: expect.stringContaining('Guests') });
    expect(view(w).desk.delay.dumps).toBe(0);
  });
});

describe('screener commands', () => {
  it('sends a caller to strip 4 only when it is free and they consented', () => {
    const w = world();
    expect(screenerCommand(w.studio, { op: 'send', identity: 'caller-3' })).toMatchObject({ status: 422, error: expect.stringContaining('Strip 4 holds') });
    expect(screenerCommand(w.studio, { op: 'drop', identity: 'caller-1' })).toBeNull();
    expect(screenerCommand(w.studio, { op: 'send', identity: 'caller-4' })).toMatchObject({ status: 422, error: expect.stringContaining('did not agree') });
    expect(screenerCommand(w.studio, { op: 'send', identity: 'caller-3' })).toBeNull();

    const snap = view(w);
    expect(snap.callers.map((c: any) => c.identity)).not.toContain('caller-1');
    expect(source(snap, 'caller-3')).toMatchObject({ role: 'caller', slot: 4, caller: { sent: true, taken: false } });
    expect(snap.callers.find((c: any) => c.identity === 'caller-3')).toMatchObject({ state: 'ready', slot: 4 });
  });

  it('takes a declined caller off the strip and tells the screener the desk is not taking callers', () => {
    const w = world();
    expect(screenerCommand(w.studio, { op: 'decline', identity: 'caller-1', reason: 'not now' })).toBeNull();
    const snap = view(w);
    expect(source(snap, 'caller-1')).toBeUndefined();
    expect(snap.callers[0]).toMatchObject({ identity: 'caller-1', state: 'ready', slot: null, declined: { at_ms: testClock, reason: 'not now' } });
    expect(snap.desk_taking_callers).toBe(false);
  });

  it('lets a dropped caller’s place go by itself after five minutes', () => {
    const w = world();
    expect(view(w).callers.some((c: any) => c.identity === 'caller-6')).toBe(true);
    w.clock.advance(3 * 60_000);
    expect(view(w).callers.some((c: any) => c.identity === 'caller-6')).toBe(true);
    w.clock.advance(2 * 60_000);
    expect(view(w).callers.some((c: any) => c.identity === 'caller-6')).toBe(false);
  });
});

describe('carts', () => {
  it('sounds a one-shot for its length and a bed until it is stopped and faded', () => {
    const w = world();
    expect(cartCommand(w.studio, w.library, { op: 'toggle', cart: 'st-1' })).toBeNull();
    let sounding = view(w).carts.sounding;
    expect(sounding.find((c: any) => c.cart === 'st-1')).toMatchObject({ cue: false, stopping: false, started_ms: testClock, ends_ms: testClock + 6_000 });

    w.clock.advance(6_000);
    sounding = view(w).carts.sounding;
    expect(sounding.map((c: any) => c.cart)).toEqual(['mt-3']);

    expect(cartCommand(w.studio, w.library, { op: 'toggle', cart: 'mt-3' })).toBeNull();
    expect(view(w).carts.sounding[0]).toMatchObject({ cart: 'mt-3', stopping: true });
    w.clock.advance(2_000);
    expect(view(w).carts.sounding).toEqual([]);
  });

  it('stops the last cart fired, leaving cued ones alone', () => {
    const w = world();
    cartCommand(w.studio, w.library, { op: 'cue', cart: 'st-2' });
    cartCommand(w.studio, w.library, { op: 'toggle', cart: 'st-3' });
    expect(cartCommand(w.studio, w.library, { op: 'stop_last' })).toBeNull();
    const byCart = Object.fromEntries(view(w).carts.sounding.map((c: any) => [c.cart, c]));
    expect(byCart['st-3'].stopping).toBe(true);
    expect(byCart['st-2']).toMatchObject({ cue: true, stopping: false });
    expect(byCart['mt-3'].stopping).toBe(false);
  });

  it('refuses a cart without a file, and lists it as missing', () => {
    const w = world();
    expect(cartCommand(w.studio, w.library, { op: 'toggle', cart: 'st-5' })).toMatchObject({ status: 422, error: '“Old ident (1998)” has no file. Re-link it in the library.' });
    expect(view(w).carts.missing).toEqual(['st-5']);
  });
});

describe('time and the schedule', () => {
  it('ends the show: everyone off air, automation after the delay, and the show stays off until its slot ends', () => {
    const w = world();
    const figures = endShow(w.studio);
    expect(figures).toEqual({ off_air: 2, passed_to: null, automation_in_ms: 15_000 });
    let snap = view(w);
    expect(snap.sources.filter((s: any) => s.on_air)).toEqual([]);
    expect(snap.mode).toBe('auto');
    expect(snap.step).toMatchObject({ on_air: false, show: { slug: 'morning-tide' } });
    expect(snap.show.title).toBe('');

    // 10:00 to 12:00 is the rest of Morning Tide; The Midday Mix starts then.
    w.clock.advance(2 * 3_600_000);
    snap = view(w);
    expect(snap.step).toMatchObject({ on_air: true, step: 'guests', show: { slug: 'midday-mix' } });
  });

  it('brings the same callers in at the same times for the same seed', () => {
    const a = world();
    const b = world();
    a.clock.advance(30 * 60_000);
    b.clock.advance(30 * 60_000);
    const callersA = view(a).callers.map((c: any) => [c.name, c.arrived_ms]);
    const callersB = view(b).callers.map((c: any) => [c.name, c.arrived_ms]);
    expect(callersA).toEqual(callersB);
    expect(callersA.some(([, at]: [string, number]) => at > testClock)).toBe(true);
  });

  it('gives the bare station no show, no step to change and no listener count yet', () => {
    const snap = view(world('empty'));
    expect(snap.step).toEqual({ step: 'full', show: null, on_air: false, may_change: false, next: null });
    expect(snap.sources).toEqual([]);
    expect(snap.audience.listeners).toBeNull();
    expect(snap.mode).toBe('auto');
  });
});
