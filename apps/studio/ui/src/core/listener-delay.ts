// How far behind the room listeners hear, and the studio clock that says it.
// A station that does not say assumes 15 seconds, and says it is a guess.

import { clockSeconds, tenths } from './desk-time';
import type { ListenerDelay } from './snapshot';

/** A snapshot, as far as the listeners' delay goes. */
export interface Delayed {
  listener_delay?: ListenerDelay;
}

const ASSUMED_MS = 15_000;

export interface Behind {
  ms: number;
  measured: boolean;
}

export function listenerDelay(view: Delayed): Behind {
  const delay = view.listener_delay;
  const ms = typeof delay?.ms === 'number' ? delay.ms : ASSUMED_MS;
  const measured = delay?.basis !== undefined ? delay.basis === 'measured' : delay?.measured === true;
  return { ms, measured };
}

/** "12 s behind", or "about 15 s behind (an estimate)". */
export function behindPhrase(view: Delayed): string {
  const { ms, measured } = listenerDelay(view);
  const s = Math.round(ms / 1000);
  return measured ? `${s} s behind` : `about ${s} s behind (an estimate)`;
}

export interface StudioClock {
  /** HH:MM:SS of station time on this computer's clock. */
  time: string;
  listeners: string;
  /** What the delay is made of, when the station says; else null. */
  breakdown: string | null;
}

function seconds(ms: number): string {
  return `${tenths(ms)} s`;
}

function breakdown(view: Delayed, measured: boolean, total: number): string | null {
  const delay = view.listener_delay;
  if (typeof delay?.desk_ms !== 'number' || typeof delay.rest_ms !== 'number') return null;
  const parts = [`${seconds(delay.desk_ms)} profanity delay`];
  const buffer = typeof delay.process_ms === 'number' ? delay.process_ms : null;
  if (buffer !== null) parts.push(`${seconds(buffer)} buffer`);
  if (measured) {
    const rest = total - delay.desk_ms - (buffer ?? 0);
    if (rest > 0) parts.push(`${seconds(rest)} in listeners’ players`);
    return parts.join(', ');
  }
  const rest = delay.rest_ms / 1000;
  const restWords = Number.isInteger(rest) ? String(rest) : rest.toFixed(1);
  return `${parts.join(', ')}, about ${restWords} s in listeners’ players (estimated)`;
}

export function studioClock(view: Delayed, stationTime: number): StudioClock {
  const { ms, measured } = listenerDelay(view);
  const parts = breakdown(view, measured, ms);
  const phrase = parts !== null && !measured ? `about ${Math.round(ms / 1000)} s behind` : behindPhrase(view);
  return {
    time: clockSeconds(stationTime),
    listeners: `Listeners hear ${clockSeconds(stationTime - ms)} · ${phrase}`,
    breakdown: parts,
  };
}
