import { refuse, type Refusal } from './http.ts';
import { localDate, localInstant, localParts, two } from './station-time.ts';

export type Step = 'solo' | 'guests' | 'callers' | 'full';
export const steps: readonly Step[] = ['solo', 'guests', 'callers', 'full'];

export function isStep(value: unknown): value is Step {
  return typeof value === 'string' && (steps as readonly string[]).includes(value);
}

// One row of a show's running order, placed by minutes after the show starts.
export interface RundownRow {
  after_min: number;
  title: string;
  hard_post: boolean;
  key: string;
  detail: string;
}

// A show as the station keeps it. Its weekly air time is a set of weekdays
// (Monday is 1) with one start and length, which is all the demo needs; the
// record the app reads is built from it by `showRecord`.
export interface Show {
  slug: string;
  name: string;
  description: string;
  colour_slot: number;
  layout: 'poster' | 'slate';
  tags: string[];
  explicit: boolean;
  presenter: string | null;
  contact: string | null;
  links: string[];
  commercial_music: boolean;
  step: Step;
  presenter_account: string | null;
  hosts: string[];
  weekdays: number[];
  start_min: number;
  minutes: number;
  starts_on: string;
  rundown: RundownRow[];
}

// One airing of a show: the show and the instants its slot begins and ends.
export interface Airing {
  show: Show;
  start_ms: number;
  end_ms: number;
}

const dayNames = ['', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
const shortDays = ['', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

function hhmm(minutes: number): string {
  return `${two(Math.floor(minutes / 60) % 24)}:${two(minutes % 60)}`;
}

function lengthWords(minutes: number): string {
  if (minutes % 60 === 0) return minutes === 60 ? '1 hour' : `${minutes / 60} hours`;
  return `${minutes} minutes`;
}

function daysWords(weekdays: number[]): { long: string; short: string } {
  const sorted = [...weekdays].sort((a, b) => a - b);
  if (sorted.join() === '1,2,3,4,5') return { long: 'every weekday', short: 'Weekdays' };
  if (sorted.length === 7) return { long: 'every day', short: 'Daily' };
  const names = sorted.map((d) => dayNames[d] ?? '');
  const long = names.length === 1 ? `every ${names[0]}` : `every ${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
  return { long, short: sorted.map((d) => shortDays[d] ?? '').join(', ') };
}

// The station's schedule: its shows and their weekly air time, read in the
// station's zone.
export class Schedule {
  constructor(
    readonly zone: string,
    readonly shows: Show[],
  ) {}

  find(slug: string): Show | undefined {
    return this.shows.find((s) => s.slug === slug);
  }

  // Airings that begin on the local dates from `fromDay` days before the
  // instant to `toDay` days after it, in order of their start.
  airings(now: number, fromDay: number, toDay: number): Airing[] {
    const out: Airing[] = [];
    for (let d = fromDay; d <= toDay; d++) {
      const p = localParts(now + d * 86_400_000, this.zone);
      for (const show of this.shows) {
        if (!show.weekdays.includes(p.weekday)) continue;
        if (localDate(now + d * 86_400_000, this.zone) < show.starts_on) continue;
        const start = localInstant(this.zone, p.year, p.month, p.day, show.start_min);
        out.push({ show, start_ms: start, end_ms: start + show.minutes * 60_000 });
      }
    }
    // Stepping by 24 hours can land twice on one local date around a change
    // of clocks, so the same airing may be found twice.
    const seen = new Set<string>();
    return out
      .sort((a, b) => a.start_ms - b.start_ms || a.show.slug.localeCompare(b.show.slug))
      .filter((a) => {
        const key = `${a.show.slug}@${a.start_ms}`;
        if (seen.has(key)) return false;
        seen.add(key);
        return true;
      });
  }

  onAir(now: number): Airing | null {
    return this.airings(now, -1, 0).find((a) => a.start_ms <= now && now < a.end_ms) ?? null;
  }

  next(now: number): Airing | null {
    return this.airings(now, 0, 8).find((a) => a.start_ms > now) ?? null;
  }

  // The airing that ended most recently, looking back a week.
  last(now: number): Airing | null {
    const done = this.airings(now, -7, 0).filter((a) => a.end_ms <= now);
    return done.at(-1) ?? null;
  }

  setStep(slug: string, step: unknown): Show | Refusal {
    const show = this.find(slug);
    if (!show) return refuse(404, 'There is no show with that address here.');
    if (!isStep(step)) return refuse(400, 'A step is solo, guests, callers or full.', 'step');
    show.step = step;
    return show;
  }

  record(show: Show, now: number): Record<string, unknown> {
    return showRecord(show, this, now);
  }
}

// The show record the app reads: its fields, the weekly slot in the older form
// and as a rule, the rule said back in words, and the next date it airs.
export function showRecord(show: Show, schedule: Schedule, now: number): Record<string, unknown> {
  const days = daysWords(show.weekdays);
  const at = hhmm(show.start_min);
  const next = schedule
    .airings(now, 0, 8)
    .find((a) => a.show.slug === show.slug && a.start_ms > now);
  const last = schedule
    .airings(now, -7, 0)
    .filter((a) => a.show.slug === show.slug && a.start_ms <= now)
    .at(-1);
  const lastOn = last ? localDate(last.start_ms, schedule.zone) : null;
  return {
    slug: show.slug,
    name: show.name,
    description: show.description,
    colour_slot: show.colour_slot,
    layout: show.layout,
    tags: show.tags,
    explicit: show.explicit,
    presenter: show.presenter,
    contact: show.contact,
    links: show.links,
    commercial_music: show.commercial_music,
    step: show.step,
    presenter_account: show.presenter_account,
    hosts: show.hosts,
    rule: {
      starts_on: show.starts_on,
      start: show.start_min,
      minutes: show.minutes,
      repeat: { kind: 'weekly', every: 1, weekdays: [...show.weekdays].sort((a, b) => a - b) },
      end: { kind: 'never' },
      skip: [],
      moves: [],
    },
    slot: { weekday: Math.min(...show.weekdays), start: show.start_min, minutes: show.minutes },
    rule_words: {
      sentence: `${days.long.charAt(0).toUpperCase()}${days.long.slice(1)} at ${at} for ${lengthWords(show.minutes)}.`,
      short: `${days.short} ${at}`,
      last: null,
      last_on: lastOn,
      notes: [],
    },
    next_on: next
      ? {
          on: localDate(next.start_ms, schedule.zone),
          start: Math.floor(next.start_ms / 1000),
          minutes: show.minutes,
          reason: 'none',
          last_on: lastOn,
        }
      : null,
    next_on_reason: 'none',
  };
}
