import type { Account } from './accounts.ts';
import type { Bank, Cart } from './cart-library.ts';
import type { RundownRow, Show } from './shows.ts';
import { Schedule } from './shows.ts';
import { localInstant, localParts } from './station-time.ts';
import type { Caller, Person, StudioState } from './studio.ts';

export type SeedName = 'demo' | 'empty';
export const seedNames: readonly SeedName[] = ['demo', 'empty'];

// Everything a station starts with: its name and zone, the setup it still
// lacks, its staff, its shows, its carts and the studio as it stands.
export interface Seeded {
  zone: string;
  zone_set: boolean;
  setup_missing: string[];
  accounts: Account[];
  shows: Show[];
  banks: Bank[];
  carts: Cart[];
  studio: StudioState;
}

// Demo passwords follow one pattern so that they are easy to remember and to
// list in the README; each is long enough for the station's own rule.
export function demoPassword(username: string): string {
  return `${username}-demo-password`;
}

const day = 86_400_000;

function account(id: string, username: string, name: string, role: Account['role'], email: string | null): Account {
  return { id, username, name, role, password: demoPassword(username), email, disabled_ms: null };
}

// The presenter's own microphone link joins the room under this identity, so
// the desk can tell the window user's own strip.
export function ownIdentity(role: 'presenter' | 'screener', accountId: string): string {
  return `${role}-me-${accountId.replaceAll('-', '')}`;
}

function news(after: number): RundownRow {
  return { after_min: after, title: 'News and weather', hard_post: true, key: '', detail: 'From the newsroom, 3 min' };
}

function hourly(minutes: number): RundownRow[] {
  const rows: RundownRow[] = [];
  for (let m = 0; m < minutes; m += 60) rows.push(news(m), { after_min: m + 30, title: 'Travel and what’s on', hard_post: false, key: '', detail: '' });
  return rows;
}

type ShowFields = Pick<Show, 'slug' | 'name' | 'description' | 'colour_slot' | 'step' | 'presenter' | 'presenter_account' | 'weekdays' | 'start_min' | 'minutes'>;

function show(fields: ShowFields, rundown?: RundownRow[]): Show {
  return {
    layout: 'poster',
    tags: [],
    explicit: false,
    contact: null,
    links: [],
    commercial_music: true,
    hosts: fields.presenter ? [fields.presenter] : [],
    starts_on: '2026-01-05',
    rundown: rundown ?? hourly(fields.minutes),
    ...fields,
  };
}

function person(identity: string, name: string, role: Person['role'], slot: number, on_air: boolean): Person {
  return { identity, name, role, slot, on_air, mute: false, cue: false, present: true, left_ms: null, linked: true, own: null };
}

function caller(n: number, name: string, arrived: number, fields: Partial<Caller> = {}): Caller {
  return {
    identity: `caller-${n}`,
    name,
    name_on_air: '',
    state: 'waiting',
    slot: null,
    on_air: false,
    cue: false,
    mute: false,
    present: true,
    linked: true,
    arrived_ms: arrived,
    since_ms: arrived,
    topic: '',
    line: '',
    note: '',
    consent: { by: 'caller', at_ms: arrived },
    dropped_ms: null,
    declined: null,
    banned_before: null,
    sent: false,
    taken: false,
    ...fields,
  };
}

function bareStudio(station: string): StudioState {
  return {
    station,
    mode: 'auto',
    default_fallback: true,
    desk: {
      reachable: true,
      error: null,
      playout: { connected: true, since_ms: null },
      delay: { target_ms: 0, dumps: 0, dumped_at_ms: null, rebuild_from_ms: null },
      picture: null,
    },
    people: [],
    callers: [],
    presenter_seat: null,
    screener: null,
    sounding: [],
    carts_version: 1,
    carts_importing: null,
    chat: { influx: false, influx_since_ms: null, slow: false, hold_new: false, links_trusted: false, open_reports: 0, held: 0 },
    notices: [],
    audience: { base: null, error: null, mounts: ['/live'], edges: false, moving: true },
    listener_delay: true,
    process_ms: 2_000,
    rest_ms: 8_000,
    measured: false,
    desk_taking_callers: true,
    ended: null,
    last_show: null,
    still: null,
    invites: [],
    post: null,
    turned_away: [],
    life: { on: false, next_at_ms: 0, screener_at_ms: 0, screener_aside_until_ms: 0 },
    playout_back_at_ms: null,
    next_player: 0,
    next_notice: 0,
    next_caller: 0,
    talk: [],
  };
}

// A station just installed: its key and one admin, nothing else set up.
function empty(now: number): Seeded {
  const studio = bareStudio('New station');
  studio.desk.playout.since_ms = now - 10 * 60_000;
  return {
    zone: 'UTC',
    zone_set: false,
    setup_missing: ['the station’s name', 'the time zone', 'an e-mail sender for sign-in codes'],
    accounts: [account('0b7e4c1a-5d2f-4e8b-9a61-3c0f7d2e9b10', 'admin', 'Station admin', 'admin', 'admin@example.org')],
    shows: [],
    banks: [],
    carts: [],
    studio,
  };
}

const ids = {
  ada: '9a1f0c2e-4b7d-4e21-8c3a-1d5e6f7a8b01',
  noor: '2c4e6a8b-1d3f-4a5c-9e7b-0f2d4c6e8a02',
  maya: '7d9f1b3c-5e7a-4c9e-8b1d-3f5a7c9e1b03',
  joel: '4f6b8d0e-2a4c-4e6a-8c0e-2b4d6f8a0c04',
  sam: '1e3a5c7e-9b1d-4f3a-8e5c-7a9c1e3a5c05',
  rory: '6b8d0f2a-4c6e-4b8d-9f1a-5c7e9b1d3f06',
};

// A station in the middle of a weekday morning show at the Full step: a
// presenter and a guest on air, the next DJ standing by, a screener with a
// queue of callers (one ready on strip 4, one without consent, one banned
// before, one whose link dropped), a bed under the talk and a week of shows.
function demo(now: number): Seeded {
  const zone = 'Europe/London';
  const shows: Show[] = [
    show(
      {
        slug: 'morning-tide',
        name: 'Morning Tide',
        description: 'Talk, music and the harbour’s news to start the day.',
        colour_slot: 3,
        step: 'full',
        presenter: 'Maya Okafor',
        presenter_account: ids.maya,
        weekdays: [1, 2, 3, 4, 5],
        start_min: 9 * 60,
        minutes: 180,
      },
      [
        news(0),
        { after_min: 30, title: 'Travel', hard_post: false, key: '', detail: '' },
        news(60),
        { after_min: 75, title: 'Travel', hard_post: false, key: '', detail: '' },
        { after_min: 90, title: 'Phone-in: winter on the coast', hard_post: false, key: 'P', detail: 'Callers' },
        news(120),
        { after_min: 150, title: 'Song of the week', hard_post: false, key: 'F1', detail: 'Bank 1' },
        { after_min: 178, title: 'Handover to The Midday Mix', hard_post: true, key: '⇧⏎', detail: 'Joel Brandt' },
      ],
    ),
    show({
      slug: 'midday-mix',
      name: 'The Midday Mix',
      description: 'New music and old favourites over lunch.',
      colour_slot: 5,
      step: 'guests',
      presenter: 'Joel Brandt',
      presenter_account: ids.joel,
      weekdays: [1, 2, 3, 4, 5],
      start_min: 12 * 60,
      minutes: 120,
    }),
    show({
      slug: 'drive-home',
      name: 'Drive Home',
      description: 'Traffic, callers and the day’s stories on the way home.',
      colour_slot: 7,
      step: 'callers',
      presenter: 'Noor Haddad',
      presenter_account: ids.noor,
      weekdays: [1, 2, 3, 4, 5],
      start_min: 16 * 60,
      minutes: 180,
    }),
    show({
      slug: 'late-shift',
      name: 'The Late Shift',
      description: 'Quiet records for the night.',
      colour_slot: 9,
      step: 'solo',
      presenter: 'Joel Brandt',
      presenter_account: ids.joel,
      weekdays: [1, 2, 3, 4],
      start_min: 22 * 60,
      minutes: 120,
    }),
    show({
      slug: 'weekend-brunch',
      name: 'Weekend Brunch',
      description: 'Slow mornings with guests from around the town.',
      colour_slot: 2,
      step: 'guests',
      presenter: 'Maya Okafor',
      presenter_account: ids.maya,
      weekdays: [6, 7],
      start_min: 10 * 60,
      minutes: 180,
    }),
    show({
      slug: 'sunday-folk',
      name: 'Sunday Folk',
      description: 'Songs from these islands and further away.',
      colour_slot: 11,
      step: 'solo',
      presenter: 'Ewan Grey',
      presenter_account: null,
      weekdays: [7],
      start_min: 18 * 60,
      minutes: 120,
    }),
  ];

  const maya = ownIdentity('presenter', ids.maya);
  const studio = bareStudio('Kestrel Radio');
  studio.mode = 'live';
  studio.default_fallback = false;
  studio.desk.playout.since_ms = now - 47 * 60_000;
  studio.desk.delay = { target_ms: 15_000, dumps: 0, dumped_at_ms: null, rebuild_from_ms: null };
  studio.desk.picture = { mode: 'auto', cameras: [maya, 'guest-tom-reyes', 'dj-joel-brandt'] };
  studio.still = { width: 1920, height: 1080, bytes: 248_311, set_at_ms: now - 20 * day, type: 'image/png' };
  studio.people = [
    person(maya, 'Maya Okafor', 'presenter', 1, true),
    person('guest-tom-reyes', 'Tom Reyes', 'guest', 2, true),
    person('dj-joel-brandt', 'Joel Brandt', 'dj', 3, false),
  ];
  studio.presenter_seat = maya;
  studio.screener = { identity: ownIdentity('screener', ids.sam), name: 'Sam Whitlock' };
  studio.callers = [
    caller(1, 'Priya Shah', now - 9 * 60_000, {
      state: 'ready',
      slot: 4,
      sent: true,
      since_ms: now - 60_000,
      topic: 'Seals at the harbour',
      line: 'Saw the seals at the harbour this morning',
      note: 'Lovely, keep it short',
      name_on_air: 'Priya in Leith',
    }),
    caller(2, 'Dan Mercer', now - 6 * 60_000, { state: 'screening', since_ms: now - 90_000, topic: 'Bin collections over Christmas' }),
    caller(3, 'Ana Costa', now - 4 * 60_000, { topic: 'A request: something by Nina Simone' }),
    caller(4, 'Olu Adeyemi', now - 3 * 60_000, { topic: 'The new cycle lane', consent: null }),
    caller(5, 'Grant Ferris', now - 2 * 60_000, {
      topic: 'The council',
      banned_before: { date: '2026-10-02', reason: 'Abuse in the chat' },
    }),
    caller(6, 'Beth Nolan', now - 8 * 60_000, { topic: 'Lost dog on the beach', present: false, linked: false, dropped_ms: now - 60_000 }),
  ];
  studio.next_caller = 6;
  studio.chat = { influx: false, influx_since_ms: null, slow: false, hold_new: false, links_trusted: true, open_reports: 1, held: 2 };
  studio.audience = { base: 142, error: null, mounts: ['/live.mp3', '/live.aac'], edges: false, moving: true };
  studio.process_ms = 2_000;
  studio.rest_ms = 6_500;
  studio.measured = true;
  studio.sounding = [
    { cart: 'mt-3', cue: false, stopping: false, started_ms: now - 40_000, ends_ms: null, player: 1, pool: 'programme', label: 'Morning bed' },
  ];
  studio.next_player = 1;
  studio.life = { on: true, next_at_ms: now + 150_000, screener_at_ms: now + 20_000, screener_aside_until_ms: 0 };
  const schedule = new Schedule(zone, shows);
  studio.last_show = (schedule.onAir(now) ?? schedule.last(now))?.show.slug ?? null;

  const cart = (c: Omit<Cart, 'detail' | 'ramp_ms' | 'file'> & Partial<Pick<Cart, 'detail' | 'ramp_ms' | 'file'>>): Cart => ({
    detail: '',
    ramp_ms: 0,
    file: `${c.show ?? 'station'}/${c.id}.flac`,
    ...c,
  });

  return {
    zone,
    zone_set: true,
    setup_missing: [],
    accounts: [
      account(ids.ada, 'ada', 'Ada Lindqvist', 'admin', 'ada@example.org'),
      account(ids.noor, 'noor', 'Noor Haddad', 'producer', 'noor@example.org'),
      account(ids.maya, 'maya', 'Maya Okafor', 'presenter', 'maya@example.org'),
      account(ids.joel, 'joel', 'Joel Brandt', 'presenter', null),
      account(ids.sam, 'sam', 'Sam Whitlock', 'screener', 'sam@example.org'),
      { ...account(ids.rory, 'rory', 'Rory Gale', 'presenter', 'rory@example.org'), disabled_ms: now - 30 * day },
    ],
    shows,
    banks: [
      { number: 1, show: null, name: 'Idents', colour_slot: 1 },
      { number: 2, show: null, name: 'Beds', colour_slot: 4 },
      { number: 3, show: null, name: 'Sweepers', colour_slot: 6 },
      { number: 1, show: 'morning-tide', name: 'Morning Tide', colour_slot: 3 },
      { number: 2, show: 'late-shift', name: 'Late Shift beds', colour_slot: 9 },
      { number: 4, show: 'midday-mix', name: 'Midday Mix', colour_slot: 5 },
    ],
    carts: [
      cart({ id: 'st-1', bank: 1, slot: 1, show: null, label: 'Station ident', mode: 'one_shot', duration_ms: 6_000 }),
      cart({ id: 'st-2', bank: 1, slot: 2, show: null, label: 'Weather sting', mode: 'one_shot', duration_ms: 4_000 }),
      cart({ id: 'st-3', bank: 1, slot: 3, show: null, label: 'News in', mode: 'one_shot', duration_ms: 8_000, ramp_ms: 2_500, detail: 'Into the top-of-hour news' }),
      cart({ id: 'st-4', bank: 1, slot: 4, show: null, label: 'Travel jingle', mode: 'one_shot', duration_ms: 5_000 }),
      cart({ id: 'st-5', bank: 1, slot: 7, show: null, label: 'Old ident (1998)', mode: 'one_shot', duration_ms: 7_000, file: null, detail: 'Lost in the move' }),
      cart({ id: 'st-6', bank: 2, slot: 1, show: null, label: 'Calm bed', mode: 'bed', duration_ms: 90_000 }),
      cart({ id: 'st-7', bank: 2, slot: 2, show: null, label: 'Pulse bed', mode: 'bed', duration_ms: 120_000 }),
      cart({ id: 'st-8', bank: 3, slot: 1, show: null, label: 'Sweeper: Kestrel', mode: 'sweeper', duration_ms: 3_000 }),
      cart({ id: 'st-9', bank: 3, slot: 2, show: null, label: 'Sweeper: on the coast', mode: 'sweeper', duration_ms: 3_500 }),
      cart({ id: 'mt-1', bank: 1, slot: 1, show: 'morning-tide', label: 'Morning Tide theme', mode: 'one_shot', duration_ms: 12_000, ramp_ms: 4_000 }),
      cart({ id: 'mt-2', bank: 1, slot: 2, show: 'morning-tide', label: 'Wake-up sting', mode: 'one_shot', duration_ms: 3_000 }),
      cart({ id: 'mt-3', bank: 1, slot: 3, show: 'morning-tide', label: 'Morning bed', mode: 'bed', duration_ms: 60_000 }),
      cart({ id: 'mt-4', bank: 1, slot: 13, show: 'morning-tide', label: 'Phone-in intro', mode: 'one_shot', duration_ms: 7_000 }),
      cart({ id: 'mm-1', bank: 4, slot: 1, show: 'midday-mix', label: 'Midday Mix theme', mode: 'one_shot', duration_ms: 10_000, ramp_ms: 3_000 }),
      cart({ id: 'mm-2', bank: 4, slot: 2, show: 'midday-mix', label: 'Lunch bed', mode: 'bed', duration_ms: 90_000 }),
      cart({ id: 'mm-3', bank: 4, slot: 7, show: 'midday-mix', label: 'New music sting', mode: 'sweeper', duration_ms: 2_500 }),
      cart({ id: 'ls-1', bank: 2, slot: 1, show: 'late-shift', label: 'Late Shift theme', mode: 'bed', duration_ms: 80_000 }),
    ],
    studio,
  };
}

// The demo's morning: 10:00 in the station's zone on the latest weekday whose
// 10:00 has come, so Morning Tide is an hour into its slot.
export function demoMorning(now: number): number {
  const zone = 'Europe/London';
  for (let back = 0; back < 8; back++) {
    const p = localParts(now - back * day, zone);
    if (p.weekday > 5) continue;
    const at = localInstant(zone, p.year, p.month, p.day, 10 * 60);
    if (at <= now) return at;
  }
  return now;
}

export function seed(name: SeedName, now: number): Seeded {
  return name === 'demo' ? demo(now) : empty(now);
}
