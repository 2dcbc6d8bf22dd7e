import { describe, expect, it } from 'vitest';
import { behindPhrase, studioClock, type Delayed } from './listener-delay';
import type { ListenerDelay } from './snapshot';

// The delay a live station reports: measured, with its parts.
const measured: ListenerDelay = { ms: 18_400, basis: 'measured', desk_ms: 15_000, process_ms: 1_200, rest_ms: 2_200 };

function onAir(fields: Delayed = { listener_delay: measured }): Delayed {
  return { ...fields };
}

describe('the listener-delay phrase', () => {
  it.each<[string, ListenerDelay | undefined, string]>([
    ['missing', undefined, 'about 15 s behind (an estimate)'],
    ['measured', { ms: 12_400, basis: 'measured' }, '12 s behind'],
    ['estimated', { ms: 12_600, basis: 'estimate' }, 'about 13 s behind (an estimate)'],
    ['measured, by an older station', { ms: 9_000, measured: true }, '9 s behind'],
    ['estimated, by an older station', { ms: 9_000, measured: false }, 'about 9 s behind (an estimate)'],
    ['without a figure', { basis: 'measured' }, '15 s behind'],
  ])('%s', (_case, delay, phrase) => {
    const view = onAir();
    if (delay === undefined) delete view.listener_delay;
    else view.listener_delay = delay;
    expect(behindPhrase(view)).toBe(phrase);
  });
});

describe('the studio clock', () => {
  const at = new Date(2026, 6, 1, 9, 30, 20, 750).getTime();

  it('shows station time to the second, and what listeners hear now', () => {
    const clock = studioClock(onAir(), at);
    expect(clock.time).toBe('09:30:20');
    expect(clock.listeners).toBe('Listeners hear 09:30:02 · 18 s behind');
  });

  it.each<[string, ListenerDelay, string | null, string]>([
    [
      'measured, with the rest in players worked out',
      { ms: 18_400, basis: 'measured', desk_ms: 15_000, process_ms: 1_200, rest_ms: 2_200 },
      '15.0 s profanity delay, 1.2 s buffer, 2.2 s in listeners’ players',
      'Listeners hear 09:30:02 · 18 s behind',
    ],
    [
      'measured, with nothing left for the players',
      { ms: 16_000, basis: 'measured', desk_ms: 15_000, process_ms: 1_000, rest_ms: 0 },
      '15.0 s profanity delay, 1.0 s buffer',
      'Listeners hear 09:30:04 · 16 s behind',
    ],
    [
      'estimated, without a buffer figure',
      { ms: 20_000, basis: 'estimate', desk_ms: 15_000, process_ms: null, rest_ms: 5_000 },
      '15.0 s profanity delay, about 5 s in listeners’ players (estimated)',
      'Listeners hear 09:30:00 · about 20 s behind',
    ],
    [
      'estimated, with a fraction of a second in players',
      { ms: 18_500, basis: 'estimate', desk_ms: 15_000, process_ms: 1_000, rest_ms: 2_500 },
      '15.0 s profanity delay, 1.0 s buffer, about 2.5 s in listeners’ players (estimated)',
      'Listeners hear 09:30:02 · about 19 s behind',
    ],
    [
      'estimated, with no breakdown to show',
      { ms: 15_000, basis: 'estimate' },
      null,
      'Listeners hear 09:30:05 · about 15 s behind (an estimate)',
    ],
  ])('breaks the delay down, %s', (_case, delay, breakdown, listeners) => {
    const clock = studioClock(onAir({ listener_delay: delay }), at);
    expect(clock.breakdown).toBe(breakdown);
    expect(clock.listeners).toBe(listeners);
  });
});
