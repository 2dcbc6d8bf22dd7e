// The readings and status lines under a strip: its loudness, its level, how
// its link stands, and for a host's own studio how they send and whether
// they can hear the station.

import type { Step } from '../core/steps';
import { CHIPS, type Chip } from '../core/chips';
import { duration } from '../core/desk-time';
import { firstName, type DeskSource } from './desk-view';
import { reaches } from './desk-steps';
import { wayName } from './strips';

export const METER_FLOOR = -45;
export const METER_CEILING = -5;
export const METER_TARGET = -23;
export const METER_TICKS: readonly number[] = [-40, -30, -23, -18, -10];
/** A reading above this is marked as over the target. */
const METER_OVER = -22;
/** The leveller's reach either way, and how near its end counts as at its end. */
const LEVELLER_END_DB = 11.95;

/** A number with one decimal and a true minus sign. */
export function signed(value: number, plus = false): string {
  const text = Math.abs(value).toFixed(1);
  if (value < 0 && text !== '0.0') return `−${text}`;
  return plus && value > 0 ? `+${text}` : text;
}

export interface Meter {
  /** Where the reading sits, 0 to 1 of the width; no reading sits at 0. */
  position: number;
  peak: number | null;
  over: boolean;
  reading: string;
  label: string;
}

function place(lufs: number): number {
  return Math.min(1, Math.max(0, (lufs - METER_FLOOR) / (METER_CEILING - METER_FLOOR)));
}

export function meter(lufs: number | null | undefined, peak: number | null | undefined): Meter {
  if (typeof lufs !== 'number') return { position: 0, peak: null, over: false, reading: '—', label: 'No level' };
  const reading = signed(lufs);
  return {
    position: place(lufs),
    peak: typeof peak === 'number' ? place(peak) : null,
    over: lufs > METER_OVER,
    reading,
    label: `Short-term ${reading} LUFS, target −23`,
  };
}

export interface Level {
  kind: 'leveller' | 'fader';
  figure: string;
  /** The leveller is at the end of its reach. */
  marked: boolean;
  title: string | null;
}

export function level(source: DeskSource): Level {
  if (!source.source) return { kind: 'fader', figure: '0.0', marked: false, title: null };
  const db = source.source.leveller_db;
  if (typeof db !== 'number') return { kind: 'leveller', figure: '—', marked: false, title: null };
  const figure = signed(db, true);
  return {
    kind: 'leveller',
    figure,
    marked: Math.abs(db) >= LEVELLER_END_DB,
    title: `The station’s leveller is at ${figure} dB, of 12 either way: it brings this source to the desk’s level by itself`,
  };
}

export interface LinkLine {
  chip: Chip | null;
  text: string;
  /** For someone who left: how long their place is kept. */
  left: string | null;
}

export function linkLine(source: DeskSource, ownIdentity: string | null): LinkLine {
  if (source.present && source.linked) {
    const text = source.identity === ownIdentity ? 'You’re in the room · linked' : 'Linked · in the room';
    return { chip: null, text, left: null };
  }
  if (source.source) return { chip: CHIPS['link degraded'], text: 'nothing arriving from their software', left: null };
  if (source.present) return { chip: CHIPS['link degraded'], text: 'no audio reaching the desk', left: null };
  const ago = duration(source.away_ms ?? 0);
  return {
    chip: CHIPS['link degraded'],
    text: `left the room ${ago} ago · kept 30 s`,
    left: `Left the room ${ago} ago; their place on the desk is kept for 30 s.`,
  };
}

export interface OwnStudioLines {
  monitor: string;
  monitorTitle: string;
  steady: string;
  warning: string | null;
}

export function ownStudioLines(source: DeskSource, inForce: Step): OwnStudioLines | null {
  const own = source.source;
  if (!own) return null;
  const icecast = own.way === 'icecast';
  const sends = own.format ? ` Their software sends ${own.format}.` : '';
  const db = own.leveller_db;
  let warning: string | null = null;
  if (typeof db === 'number' && db >= LEVELLER_END_DB) {
    warning = 'Too quiet for the station to make up: the leveller is at its +12 dB. Ask them to raise their software’s output.';
  } else if (typeof db === 'number' && db <= -LEVELLER_END_DB) {
    warning = 'Too loud for the station to bring down: the leveller is at its −12 dB. Ask them to lower their software’s output.';
  } else if (icecast && reaches(inForce, 'callers')) {
    warning = `Callers will hear ${firstName(source.name, source.identity)} about 2 s late. Use SRT for a show with callers.`;
  }
  return {
    monitor: own.monitor ? 'Monitor open' : 'Monitor not open',
    monitorTitle:
      (own.monitor
        ? 'Their monitor link is open: they hear the station without themselves, your cue, and Talk.'
        : 'Nobody has their monitor link open. They hear nothing from the station, and Talk is off.') + sends,
    steady: `${wayName(own.way)} · steady ${duration(own.connected_ms)}${icecast ? ' · about 2 s behind' : ''}`,
    warning,
  };
}

/** A caller's line and note from the screener. */
export function callerLine(source: DeskSource): string | null {
  const parts = [source.caller?.line, source.caller?.note].filter((part): part is string => !!part);
  return parts.length > 0 ? parts.join(' · ') : null;
}
