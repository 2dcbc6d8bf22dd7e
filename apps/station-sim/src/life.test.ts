import { afterEach, describe, expect, it } from 'vitest';
import { standAsideMs } from './life.ts';
import { screenerCommand } from './screener.ts';
import { demoMorning } from './seed.ts';
import { clockTime } from './station-time.ts';
import { callJson, signIn, testKey, testStation, testWorld, viewOf } from './testing.ts';
import { World } from './world.ts';

let worlds: World[] = [];

afterEach(() => {
  for (const w of worlds) w.close();
  worlds = [];
});

function keep(w: World): World {
  worlds.push(w);
  return w;
}

describe('the demo’s morning', () => {
  it.each([
    ['a weekday afternoon', '2026-12-16T15:30:00Z', '2026-12-16T10:00:00Z'],
    ['a weekday before ten', '2026-12-16T08:00:00Z', '2026-12-15T10:00:00Z'],
    ['a Saturday', '2026-12-19T12:00:00Z', '2026-12-18T10:00:00Z'],
    ['a Monday just before ten', '2026-12-21T09:59:00Z', '2026-12-18T10:00:00Z'],
    ['a summer weekday, in British Summer Time', '2026-07-15T12:00:00Z', '2026-07-15T09:00:00Z'],
  ])('on %s is 10:00 on the latest weekday', (_, now, morning) => {
    expect(demoMorning(Date.parse(now))).toBe(Date.parse(morning));
  });

  it('starts a demo on real time at ten with Morning Tide on air, strips filled, and the clock running', async () => {
    const w = keep(new World({ seed: 'demo', clock: null, key: testKey, version: '1.1.0', keepAliveMs: 60_000 }));
    const first = viewOf(w);
    expect(clockTime(first.now_ms, 'Europe/London')).toBe('10:00');
    expect(first.step).toMatchObject({ step: 'full', on_air: true, show: { slug: 'morning-tide' } });
    expect(first.show.title).toBe('Morning Tide');
    expect(first.sources.filter((s: any) => s.on_air).map((s: any) => s.name)).toEqual(['Maya Okafor', 'Tom Reyes']);
    expect(first.sources.map((s: any) => s.slot)).toEqual([1, 2, 3, 4]);
    await new Promise((r) => setTimeout(r, 30));
    expect(viewOf(w).now_ms).toBeGreaterThan(first.now_ms);
  });
});

describe('the demo’s movement', () => {
  it('has the screener screen the queue and send the next caller once strip 4 is free', () => {
    const w = keep(testWorld());
    expect(screenerCommand(w.studio, { op: 'drop', identity: 'caller-1' })).toBeNull();
    const sent: string[] = [];
    for (let minute = 1; minute <= 10; minute++) {
      w.clock.advance(60_000);
      const onStrip = viewOf(w).sources.find((s: any) => s.slot === 4);
      if (onStrip) sent.push(onStrip.identity);
    }
    // Dan was being screened at ten and goes to the strip first; it stays his
    // until the presenter deals with him.
    expect(sent[0]).toBe('caller-2');
    expect(new Set(sent)).toEqual(new Set(['caller-2']));
    expect(viewOf(w).sources.find((s: any) => s.slot === 4)).toMatchObject({ role: 'caller', caller: { sent: true, taken: false } });
  });

  it('sends nobody while the presenter has declined the last caller', () => {
    const w = keep(testWorld());
    screenerCommand(w.studio, { op: 'decline', identity: 'caller-1', reason: 'not now' });
    w.clock.advance(10 * 60_000);
    expect(viewOf(w).sources.some((s: any) => s.role === 'caller')).toBe(false);
  });

  it('keeps the queue moving: callers are screened, some hang up, new ones ring in', () => {
    const w = keep(testWorld());
    const states = (): string => viewOf(w).callers.map((c: any) => `${c.identity}:${c.state}:${c.dropped_ms === null}`).join(' ');
    const seen = new Set<string>();
    for (let minute = 0; minute < 20; minute++) {
      seen.add(states());
      w.clock.advance(60_000);
    }
    expect(seen.size).toBeGreaterThan(5);
    expect(viewOf(w).callers.some((c: any) => Number(c.identity.slice('caller-'.length)) > 6)).toBe(true);
  });

  it('stands the demo’s screener aside for a while after a screener command from a window', async () => {
    const station = await testStation();
    try {
      const sam = await signIn(station, 'sam');
      const answer = await callJson(station, '/api/v1/screener/commands', { token: sam, method: 'POST', body: { op: 'back', identity: 'caller-2' } });
      expect(answer.status).toBe(200);
      const w = station.world;
      // Callers still ring in and hang up, but nobody is screened or sent
      // while the person at the window works the queue.
      const handled = (): string[] => viewOf(w).callers.filter((c: any) => c.state !== 'waiting').map((c: any) => c.identity);
      expect(handled()).toEqual(['caller-1']);
      w.clock.advance(standAsideMs - 60_000);
      expect(handled()).toEqual(['caller-1']);
      w.clock.advance(5 * 60_000);
      expect(handled().length).toBeGreaterThan(1);
    } finally {
      await station.close();
    }
  });
});
