import type { CartLibrary } from './cart-library.ts';
import type { Clock } from './clock.ts';
import type { Prng } from './prng.ts';
import type { Airing, Schedule, Step } from './shows.ts';
import { localDate } from './station-time.ts';

// Someone or something on a strip of the desk who is not a caller: the
// presenter, a remote DJ, a guest, or a host sending from their own studio.
export interface Person {
  identity: string;
  name: string;
  role: 'presenter' | 'dj' | 'guest' | 'source';
  slot: number;
  on_air: boolean;
  mute: boolean;
  cue: boolean;
  present: boolean;
  left_ms: number | null;
  linked: boolean;
  own: OwnStudio | null;
}

export interface OwnStudio {
  key: string;
  show: string;
  way: 'icecast' | 'srt';
  format: string;
  monitor: boolean;
  // Null until the leveller has a reading.
  leveller_db: number | null;
  connected_since_ms: number;
}

export type CallerState = 'waiting' | 'screening' | 'ready';

export interface Caller {
  identity: string;
  name: string;
  name_on_air: string;
  state: CallerState;
  slot: number | null;
  on_air: boolean;
  cue: boolean;
  mute: boolean;
  present: boolean;
  linked: boolean;
  arrived_ms: number;
  since_ms: number;
  topic: string;
  line: string;
  note: string;
  consent: { by: string; at_ms: number } | null;
  dropped_ms: number | null;
  declined: { at_ms: number; reason: string } | null;
  banned_before: { date: string; reason: string } | null;
  // The screener sent them to the desk; the presenter has taken them (cued or
  // put them on air).
  sent: boolean;
  taken: boolean;
}

export interface Sounding {
  cart: string;
  cue: boolean;
  stopping: boolean;
  started_ms: number;
  ends_ms: number | null;
  player: number;
  pool: string;
  label: string;
}

export interface Notice {
  id: string;
  surface: string;
  at_ms: number;
  kind: string;
  tone: 'good' | 'warning' | 'serious' | 'plain';
  title: string;
  message: string;
  subject?: string;
  change?: string;
}

export interface Delay {
  target_ms: number;
  dumps: number;
  dumped_at_ms: number | null;
  // When the delay began to fill again, or null while it is full.
  rebuild_from_ms: number | null;
}

export interface Desk {
  reachable: boolean;
  error: string | null;
  playout: { connected: boolean; since_ms: number | null };
  delay: Delay | null;
  // Null on a station that runs without video.
  picture: { mode: 'auto' | 'slate'; cameras: string[] } | null;
}

// The station's slate picture, as an upload left it.
export interface Still {
  width: number;
  height: number;
  bytes: number;
  set_at_ms: number;
  type: 'image/png' | 'image/jpeg';
}

// A link that lets someone join the room from a browser without an account.
export interface Invitation {
  secret: string;
  identity: string;
  name: string;
  role: 'presenter' | 'dj' | 'guest' | 'screener';
  made_ms: number;
  expires_at_ms: number;
  // The staff member whose own microphone link this is, or null for a guest's.
  for_account: string | null;
}

// A host whose own-studio link dropped while they had the air; their strip is
// kept for them until `place_kept_until_ms`.
export interface LinkLost {
  key_id: string;
  name: string;
  lost_ms: number;
  place_kept_until_ms: number;
  covered: boolean;
  covers_ms: number | null;
}

export type PostState = 'standing_by' | 'on_air' | 'link_lost' | 'not_connected' | 'connecting';

// The schedule's handover to the next host: whose slot begins when, how their
// link stands and what the schedule will do about it.
export interface Post {
  show: string;
  start_ms: number;
  state: PostState | null;
  source: string | null;
  source_name: string | null;
  held_by: string | null;
  grace_ends_ms: number | null;
  late_ends_ms: number | null;
  on_air_at_ms: number | null;
  standing_since_ms: number | null;
  link_lost: LinkLost | null;
}

export interface Chat {
  influx: boolean;
  influx_since_ms: number | null;
  slow: boolean;
  hold_new: boolean;
  links_trusted: boolean;
  open_reports: number;
  held: number;
}

export interface Audience {
  // Null until the listener process has answered once.
  base: number | null;
  error: string | null;
  mounts: string[];
  edges: boolean;
  // A count set by a test holds still; the demo's drifts with the hour.
  moving: boolean;
}

export interface StudioState {
  station: string;
  mode: 'auto' | 'live' | null;
  default_fallback: boolean;
  desk: Desk;
  people: Person[];
  callers: Caller[];
  presenter_seat: string | null;
  screener: { identity: string; name: string } | null;
  sounding: Sounding[];
  carts_version: number;
  carts_importing: { done: number; total: number } | null;
  chat: Chat;
  notices: Notice[];
  audience: Audience | null;
  // Whether the snapshot carries the listeners' delay (false acts as an older
  // station, which sends none), and the parts of it that are not the desk's.
  listener_delay: boolean;
  process_ms: number | null;
  rest_ms: number;
  measured: boolean;
  still: Still | null;
  invites: Invitation[];
  post: Post | null;
  // Show keys turned away from the desk for the rest of today's show.
  turned_away: { key: string; until_ms: number }[];
  desk_taking_callers: boolean;
  // A show ended from the desk stays off air until its slot is over.
  ended: { slug: string; until_ms: number } | null;
  last_show: string | null;
  // The demo's own movement: when the next listener calls in, and when the
  // screener next looks at the queue.
  // The demo's own screener stands aside until `screener_aside_until_ms`
  // while a person works the queue from a window.
  life: { on: boolean; next_at_ms: number; screener_at_ms: number; screener_aside_until_ms: number };
  playout_back_at_ms: number | null;
  next_player: number;
  next_notice: number;
  next_caller: number;
  // Talkback pairs held now: who talks and who hears.
  talk: { identity: string; to: string }[];
}

// The listener-facing side of the sources this state holds, as strips.
export type Strip = { kind: 'person'; person: Person } | { kind: 'caller'; caller: Caller };

// How long a caller whose link dropped keeps their place in the queue, and how
// long a person who left the room keeps their strip.
export const callerPlaceMs = 5 * 60_000;
export const stripKeptMs = 30_000;
// A dumped delay fills again at a quarter of real time, as a desk that
// stretches its audio would.
export const rebuildRate = 0.25;
// How long playout takes to come back after a restart.
export const playoutRestartMs = 5_000;
// How long a stopped cart takes to fade out.
export const fadeMs = 1_500;
// The people who call the demo station, taken in turn by the seeded generator.
const demoCallers: readonly [string, string][] = [
  ['Rosa Delgado', 'The roadworks on the harbour road'],
  ['Kwame Asante', 'A song request for my mum'],
  ['Ingrid Solberg', 'Last night’s match'],
  ['Hamish Reid', 'The ferry timetable'],
  ['Lena Vogel', 'Allotment tips for winter'],
  ['Tariq Nasser', ''],
  ['Mei Lin', 'The lights switch-on this weekend'],
];
const queueCap = 6;
export const lifeCatchUpMs = 15 * 60_000;

// The rules that move the studio on with the clock beyond its own upkeep: the
// schedule's handover (answering whether it changed anything) and one look
// of the demo's screener at the queue. The world hands them in, so that the
// studio imports none of the modules that act on it.
export interface TimeRules {
  post: (studio: Studio) => boolean;
  screener: (studio: Studio, prng: Prng, at: number) => void;
}

// The studio: the desk, the people and callers on it, the carts sounding and
// everything else the station pushes to the app as one snapshot (made in
// snapshot.ts). Changes come from commands and from time: `advance` moves the
// studio to the clock's instant; what only depends on the time is worked out
// when a snapshot is made.
export class Studio {
  private listeners = new Set<() => void>();

  constructor(
    public state: StudioState,
    readonly schedule: Schedule,
    readonly library: CartLibrary,
    readonly clock: Clock,
    private readonly prng: Prng,
    readonly seedName: string,
    private readonly rules: TimeRules,
  ) {}

  now(): number {
    return this.clock.now();
  }

  onChange(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  changed(): void {
    for (const listener of this.listeners) listener();
  }

  strips(): Strip[] {
    const out: Strip[] = this.state.people.map((person) => ({ kind: 'person', person }) as Strip);
    for (const caller of this.state.callers) if (caller.slot !== null) out.push({ kind: 'caller', caller });
    return out.sort((a, b) => slotOf(a) - slotOf(b));
  }

  strip(identity: string): Strip | undefined {
    return this.strips().find((s) => identityOf(s) === identity);
  }

  slotTaken(slot: number, except?: string): boolean {
    return this.strips().some((s) => slotOf(s) === slot && identityOf(s) !== except);
  }

  caller(identity: string): Caller | undefined {
    return this.state.callers.find((c) => c.identity === identity);
  }

  notice(n: Omit<Notice, 'id' | 'at_ms'>): void {
    this.state.next_notice += 1;
    this.state.notices.push({ id: `n${this.state.next_notice}`, at_ms: this.now(), ...n });
    // Only recent notices matter to the app; the oldest are let go.
    if (this.state.notices.length > 20) this.state.notices.splice(0, this.state.notices.length - 20);
  }

  airing(): Airing | null {
    const now = this.now();
    const on = this.schedule.onAir(now);
    if (!on) return null;
    const ended = this.state.ended;
    if (ended && ended.slug === on.show.slug && now < ended.until_ms) return null;
    return on;
  }

  // The step in force: the show on air's, else that of the show last on air;
  // a studio where no show has been on air yet shows everything.
  stepInForce(): Step {
    const on = this.airing();
    const show = on?.show ?? (this.state.last_show ? this.schedule.find(this.state.last_show) : undefined);
    return show?.step ?? 'full';
  }

  // Moves the studio on to the clock's instant. Answers whether anything the
  // app sees changed beyond what is worked out from the time alone.
  advance(): boolean {
    const now = this.now();
    const s = this.state;
    let changed = false;

    const before = s.sounding.length;
    s.sounding = s.sounding.filter((c) => c.ends_ms === null || c.ends_ms > now);
    if (s.sounding.length !== before) changed = true;

    if (s.playout_back_at_ms !== null && now >= s.playout_back_at_ms) {
      s.playout_back_at_ms = null;
      s.desk.playout = { connected: true, since_ms: now };
      this.notice({ surface: 'desk', kind: 'playout.back', tone: 'good', title: 'Playout is back', message: 'Listeners hear the desk again.' });
      changed = true;
    }

    const callers = s.callers.length;
    s.callers = s.callers.filter((c) => c.dropped_ms === null || now - c.dropped_ms < callerPlaceMs);
    if (s.callers.length !== callers) changed = true;

    const people = s.people.length;
    s.people = s.people.filter((p) => p.present || p.left_ms === null || now - p.left_ms < stripKeptMs);
    if (s.people.length !== people) {
      if (s.presenter_seat && !s.people.some((p) => p.identity === s.presenter_seat)) s.presenter_seat = null;
      changed = true;
    }

    if (this.rules.post(this)) changed = true;

    const delay = s.desk.delay;
    if (delay && delay.rebuild_from_ms !== null && heldMs(delay, now) >= delay.target_ms) {
      delay.rebuild_from_ms = null;
      changed = true;
    }

    if (s.ended && now >= s.ended.until_ms) s.ended = null;
    const on = this.airing();
    if (on && s.last_show !== on.show.slug) {
      s.last_show = on.show.slug;
      changed = true;
    }

    // After a long jump of the clock only the last stretch is lived through:
    // a day of calls would only fill the queue and take as long to work out.
    s.life.next_at_ms = Math.max(s.life.next_at_ms, now - lifeCatchUpMs);
    s.life.screener_at_ms = Math.max(s.life.screener_at_ms, now - lifeCatchUpMs);
    while (s.life.on && now >= s.life.next_at_ms) {
      this.callIn(s.life.next_at_ms);
      s.life.next_at_ms += this.prng.int(120, 360) * 1000;
      changed = true;
    }
    while (s.life.on && now >= s.life.screener_at_ms) {
      this.rules.screener(this, this.prng, s.life.screener_at_ms);
      s.life.screener_at_ms += this.prng.int(20, 60) * 1000;
      changed = true;
    }
    return changed;
  }

  // The cameras sending a picture now: those of people in the room whose
  // link carries it.
  cameras(): string[] {
    const picture = this.state.desk.picture;
    if (!picture) return [];
    return picture.cameras.filter((id) => this.strips().some((x) => identityOf(x) === id && presentOf(x) && linkedOf(x)));
  }

  // A listener calls in from the player page (the demo's life, or a test).
  callIn(at: number, name?: string, topic?: string, consent = true): Caller | null {
    const s = this.state;
    if (s.callers.filter((c) => c.dropped_ms === null).length >= queueCap && name === undefined) return null;
    const [pickedName, pickedTopic] = this.prng.pick(demoCallers);
    s.next_caller += 1;
    const caller: Caller = {
      identity: `caller-${s.next_caller}`,
      name: name ?? pickedName,
      name_on_air: '',
      state: 'waiting',
      slot: null,
      on_air: false,
      cue: false,
      mute: false,
      present: true,
      linked: true,
      arrived_ms: at,
      since_ms: at,
      topic: topic ?? pickedTopic,
      line: '',
      note: '',
      consent: consent ? { by: 'caller', at_ms: at } : null,
      dropped_ms: null,
      declined: null,
      banned_before: null,
      sent: false,
      taken: false,
    };
    s.callers.push(caller);
    this.notice({ surface: 'screener', kind: 'caller.new', tone: 'plain', title: `${caller.name} is calling`, message: caller.topic || 'No topic given.' });
    return caller;
  }

  // The full model, for a test that wants to look behind the snapshot.
  dump(): Record<string, unknown> {
    return {
      now_ms: this.now(),
      date: localDate(this.now(), this.schedule.zone),
      state: this.state,
      on_air: this.airing()?.show.slug ?? null,
    };
  }
}

// How much audio the delay holds at an instant.
export function heldMs(delay: Delay, now: number): number {
  if (delay.rebuild_from_ms === null) return delay.target_ms;
  return Math.min(delay.target_ms, Math.max(0, now - delay.rebuild_from_ms) * rebuildRate);
}

export function identityOf(x: Strip): string {
  return x.kind === 'person' ? x.person.identity : x.caller.identity;
}

export function slotOf(x: Strip): number {
  return x.kind === 'person' ? x.person.slot : (x.caller.slot ?? 0);
}

export function onAirOf(x: Strip): boolean {
  return x.kind === 'person' ? x.person.on_air : x.caller.on_air;
}

export function muteOf(x: Strip): boolean {
  return x.kind === 'person' ? x.person.mute : x.caller.mute;
}

export function presentOf(x: Strip): boolean {
  return x.kind === 'person' ? x.person.present : x.caller.present;
}

export function linkedOf(x: Strip): boolean {
  return x.kind === 'person' ? x.person.linked : x.caller.linked;
}
