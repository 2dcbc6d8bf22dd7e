import { cartsFact } from './desk-carts.ts';
import { refuse, isRefusal, type Refusal } from './http.ts';
import { join, leave, placeKeptMs, type Joining } from './room.ts';
import { isStep } from './shows.ts';
import { rebuildRate, type Caller, type Delay, type Person, type Post, type PostState } from './studio.ts';
import type { World } from './world.ts';

// POST /_sim/desk: one patch of the desk's facts, so a test can put the desk
// in any state it has to show. Keys left out keep their value; the patch
// uses the snapshot's own field names and meanings (durations for `for_ms`,
// `away_ms` and `connected_ms`, instants for the other `_ms` fields). A
// refused patch changes nothing.

type Obj = Record<string, unknown>;
type Kind = 'bool' | 'number' | 'text' | 'number?' | 'text?';

const topKeys = [
  'reachable',
  'error',
  'playout',
  'mode',
  'default_fallback',
  'delay',
  'picture',
  'still',
  'step',
  'desk_taking_callers',
  'listener_delay',
  'audience',
  'seats',
  'sources',
  'callers',
  'talk',
  'post',
  'notice',
  'preparing',
  'carts',
] as const;

const postStates: readonly (PostState | null)[] = ['standing_by', 'on_air', 'link_lost', 'not_connected', 'connecting', null];
const callerStates: readonly Caller['state'][] = ['waiting', 'screening', 'ready'];
const personRoles: readonly Person['role'][] = ['presenter', 'dj', 'guest', 'source'];

function isObj(v: unknown): v is Obj {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

const kindWords: Record<Kind, string> = {
  bool: 'true or false',
  number: 'a number',
  text: 'text',
  'number?': 'a number or null',
  'text?': 'text or null',
};

function fits(v: unknown, kind: Kind): boolean {
  if (v === null) return kind.endsWith('?');
  if (kind === 'bool') return typeof v === 'boolean';
  if (kind.startsWith('number')) return typeof v === 'number' && Number.isFinite(v);
  return typeof v === 'string';
}

function bad(where: string, words: string): Refusal {
  return refuse(400, `${where} ${words}.`, where);
}

// Copies the listed fields of a patch onto a record, checking each one's kind.
function assign(target: object, p: Obj, kinds: Record<string, Kind>, where: string): Refusal | null {
  for (const [key, kind] of Object.entries(kinds)) {
    if (!(key in p)) continue;
    if (!fits(p[key], kind)) return bad(`${where}.${key}`, `is ${kindWords[kind]}`);
    (target as Obj)[key] = p[key];
  }
  return null;
}

function unknownKeys(p: Obj, known: readonly string[], where: string): Refusal | null {
  const stray = Object.keys(p).find((k) => !known.includes(k));
  return stray === undefined ? null : bad(`${where}${where ? '.' : ''}${stray}`, 'is not a desk fact the simulated station knows');
}

function slotValue(v: unknown, where: string): number | Refusal {
  if (typeof v !== 'number' || !Number.isInteger(v) || v < 1 || v > 5) return bad(where, 'is a strip from 1 to 5');
  return v;
}

// Applies a patch. On a refusal the studio is put back as it was.
export function applyDeskFacts(world: World, patch: unknown): Refusal | null {
  if (!isObj(patch)) return refuse(400, 'Desk facts are set with a JSON object.');
  const stray = unknownKeys(patch, topKeys, '');
  if (stray) return stray;
  const studio = world.studio;
  const backup = structuredClone(studio.state);
  const steps = new Map(world.schedule.shows.map((s) => [s.slug, s.step]));
  const refused = apply(world, patch);
  if (refused) {
    studio.state = backup;
    for (const show of world.schedule.shows) show.step = steps.get(show.slug) ?? show.step;
    return refused;
  }
  return null;
}

function apply(world: World, p: Obj): Refusal | null {
  const studio = world.studio;
  const s = studio.state;
  const now = studio.now();

  if ('reachable' in p) {
    if (typeof p.reachable !== 'boolean') return bad('reachable', 'is true or false');
    s.desk.reachable = p.reachable;
  }
  if ('error' in p && !fits(p.error, 'text?')) return bad('error', 'is text or null');
  // Why the desk does not answer; null leaves the station without a reason.
  if (!s.desk.reachable) s.desk.error = 'error' in p ? (p.error as string | null) : s.desk.error;
  else s.desk.error = null;

  if ('playout' in p) {
    const v = p.playout;
    if (!isObj(v) || typeof v.connected !== 'boolean') return bad('playout', 'is {"connected", "for_ms"}');
    if ('for_ms' in v && !fits(v.for_ms, 'number?')) return bad('playout.for_ms', 'is a number or null (never connected)');
    const forMs = v.for_ms === undefined ? 0 : (v.for_ms as number | null);
    s.desk.playout = { connected: v.connected, since_ms: forMs === null ? null : now - forMs };
    s.playout_back_at_ms = null;
  }
  if ('mode' in p) {
    if (p.mode !== 'auto' && p.mode !== 'live' && p.mode !== null) return bad('mode', 'is "auto", "live" or null');
    s.mode = p.mode;
  }
  for (const key of ['default_fallback', 'desk_taking_callers'] as const) {
    if (!(key in p)) continue;
    if (typeof p[key] !== 'boolean') return bad(key, 'is true or false');
    s[key] = p[key];
  }

  const steps: [string, () => Refusal | null][] = [
    ['delay', () => delay(world, p.delay)],
    ['picture', () => picture(world, p.picture)],
    ['still', () => still(world, p.still)],
    ['step', () => step(world, p.step)],
    ['listener_delay', () => listenerDelay(world, p.listener_delay)],
    ['audience', () => audience(world, p.audience)],
    ['seats', () => seats(world, p.seats)],
    ['sources', () => sources(world, p.sources)],
    ['callers', () => callers(world, p.callers)],
    ['talk', () => talk(world, p.talk)],
    ['post', () => post(world, p.post)],
    ['notice', () => notice(world, p.notice)],
    ['preparing', () => preparing(world, p.preparing)],
    ['carts', () => cartsFact(world, p.carts)],
  ];
  for (const [key, run] of steps) {
    if (!(key in p)) continue;
    const refused = run();
    if (refused) return refused;
  }
  return null;
}

function delay(world: World, v: unknown): Refusal | null {
  const s = world.studio.state;
  const now = world.studio.now();
  if (v === null) {
    s.desk.delay = null;
    return null;
  }
  if (!isObj(v)) return bad('delay', 'is null or {"target_ms", "delay_ms", "dumps", "dumped_at_ms"}');
  const stray = unknownKeys(v, ['target_ms', 'delay_ms', 'dumps', 'dumped_at_ms'], 'delay');
  if (stray) return stray;
  const d: Delay = s.desk.delay ?? { target_ms: 15_000, dumps: 0, dumped_at_ms: null, rebuild_from_ms: null };
  const refused = assign(d, v, { target_ms: 'number', dumps: 'number', dumped_at_ms: 'number?' }, 'delay');
  if (refused) return refused;
  if ('delay_ms' in v && !fits(v.delay_ms, 'number')) return bad('delay.delay_ms', 'is a number');
  const held = typeof v.delay_ms === 'number' ? Math.max(0, v.delay_ms) : d.target_ms;
  // A delay that holds less than its target is filling up again from the
  // moment that gives it what it holds now.
  d.rebuild_from_ms = held < d.target_ms ? now - held / rebuildRate : null;
  s.desk.delay = d;
  return null;
}

function picture(world: World, v: unknown): Refusal | null {
  const d = world.studio.state.desk;
  if (v === null) {
    d.picture = null;
    return null;
  }
  if (!isObj(v)) return bad('picture', 'is null or {"mode", "cameras"}');
  const next = d.picture ?? { mode: 'auto' as const, cameras: [] };
  if ('mode' in v) {
    if (v.mode !== 'auto' && v.mode !== 'slate') return bad('picture.mode', 'is "auto" or "slate"');
    next.mode = v.mode;
  }
  if ('cameras' in v) {
    if (!Array.isArray(v.cameras) || !v.cameras.every((c) => typeof c === 'string')) return bad('picture.cameras', 'is a list of identities');
    next.cameras = v.cameras as string[];
  }
  d.picture = next;
  return null;
}

function still(world: World, v: unknown): Refusal | null {
  const s = world.studio.state;
  if (v === null) {
    s.still = null;
    return null;
  }
  if (!isObj(v) || !fits(v.width, 'number') || !fits(v.height, 'number')) return bad('still', 'is null or {"width", "height"}');
  const width = v.width as number;
  const height = v.height as number;
  s.still = { width, height, bytes: typeof v.bytes === 'number' ? v.bytes : width * height, set_at_ms: world.studio.now(), type: 'image/png' };
  return null;
}

function step(world: World, v: unknown): Refusal | null {
  if (!isStep(v)) return bad('step', 'is solo, guests, callers or full');
  const studio = world.studio;
  const slug = studio.airing()?.show.slug ?? studio.state.last_show;
  const show = slug ? world.schedule.find(slug) : undefined;
  if (!show) return refuse(409, 'No show has been on air yet, so there is no step to set.', 'step');
  show.step = v;
  return null;
}

function listenerDelay(world: World, v: unknown): Refusal | null {
  const s = world.studio.state;
  if (v === null) {
    s.listener_delay = false;
    return null;
  }
  if (!isObj(v)) return bad('listener_delay', 'is null (an older station) or {"measured", "process_ms", "rest_ms"}');
  const stray = unknownKeys(v, ['measured', 'process_ms', 'rest_ms'], 'listener_delay');
  if (stray) return stray;
  s.listener_delay = true;
  return assign(s, v, { measured: 'bool', process_ms: 'number?', rest_ms: 'number' }, 'listener_delay');
}

function audience(world: World, v: unknown): Refusal | null {
  const s = world.studio.state;
  if (v === null) {
    s.audience = null;
    return null;
  }
  if (!isObj(v)) return bad('audience', 'is null (too old to count) or {"listeners", "error", "edges", "mounts"}');
  const next = s.audience ?? { base: null, error: null, mounts: ['/live'], edges: false, moving: false };
  next.moving = false;
  if ('listeners' in v) {
    if (!fits(v.listeners, 'number?')) return bad('audience.listeners', 'is a count or null (not counted yet)');
    next.base = v.listeners === null ? null : Math.max(0, Math.round(v.listeners as number));
  }
  if ('error' in v) {
    if (!fits(v.error, 'text?')) return bad('audience.error', 'is text or null');
    next.error = v.error as string | null;
  }
  if ('edges' in v) {
    if (typeof v.edges !== 'boolean') return bad('audience.edges', 'is true or false');
    next.edges = v.edges;
  }
  if ('mounts' in v) {
    if (!Array.isArray(v.mounts) || !v.mounts.every((m) => typeof m === 'string')) return bad('audience.mounts', 'is a list of mount names');
    next.mounts = v.mounts as string[];
  }
  s.audience = next;
  return null;
}

function seats(world: World, v: unknown): Refusal | null {
  const s = world.studio.state;
  if (!isObj(v)) return bad('seats', 'is {"presenter", "screener"}');
  if ('presenter' in v) {
    if (!fits(v.presenter, 'text?')) return bad('seats.presenter', 'is an identity or null');
    s.presenter_seat = v.presenter as string | null;
  }
  if ('screener' in v) {
    const sc = v.screener;
    if (sc !== null && !(isObj(sc) && typeof sc.identity === 'string' && typeof sc.name === 'string')) {
      return bad('seats.screener', 'is null or {"identity", "name"}');
    }
    s.screener = sc === null ? null : { identity: sc.identity as string, name: sc.name as string };
  }
  return null;
}

const ownFields: Record<string, Kind> = { key: 'text', show: 'text', way: 'text', format: 'text', monitor: 'bool', leveller_db: 'number?' };

function sources(world: World, v: unknown): Refusal | null {
  const studio = world.studio;
  const s = studio.state;
  const now = studio.now();
  if (!isObj(v)) return bad('sources', 'maps identities to their fields, or to null');
  for (const [identity, raw] of Object.entries(v)) {
    const where = `sources.${identity}`;
    if (raw === null) {
      s.people = s.people.filter((x) => x.identity !== identity);
      s.talk = s.talk.filter((x) => x.identity !== identity && x.to !== identity);
      if (s.presenter_seat === identity) s.presenter_seat = null;
      continue;
    }
    if (!isObj(raw)) return bad(where, 'is an object of strip fields, or null');
    const stray = unknownKeys(raw, ['name', 'role', 'slot', 'on_air', 'mute', 'cue', 'present', 'away_ms', 'linked', 'source'], where);
    if (stray) return stray;
    const own = raw.source;
    if (own !== undefined && !isObj(own)) return bad(`${where}.source`, 'is an object of own-studio fields');
    if (own) {
      const wrong = unknownKeys(own, [...Object.keys(ownFields), 'connected_ms'], `${where}.source`);
      if (wrong) return wrong;
    }

    let person = s.people.find((x) => x.identity === identity);
    if (!person) {
      if ('role' in raw && !personRoles.includes(raw.role as Person['role'])) return bad(`${where}.role`, 'is presenter, dj, guest or source');
      const slot = 'slot' in raw ? slotValue(raw.slot, `${where}.slot`) : undefined;
      if (isRefusal(slot)) return slot;
      const j: Joining = { identity };
      if (typeof raw.name === 'string') j.name = raw.name;
      if (raw.role !== undefined) j.role = raw.role as Person['role'];
      if (slot !== undefined) j.slot = slot;
      if (typeof raw.on_air === 'boolean') j.on_air = raw.on_air;
      if (own) j.own = { ...(own as Obj), connected_ms: typeof own.connected_ms === 'number' ? own.connected_ms : 0 } as Joining['own'];
      const joined = join(studio, j);
      if (isRefusal(joined)) return { ...joined, field: joined.field ? `${where}.${joined.field}` : where };
      if (joined === null) continue;
      person = joined;
    }

    const fields = assign(person, raw, { name: 'text', on_air: 'bool', mute: 'bool', cue: 'bool', linked: 'bool' }, where);
    if (fields) return fields;
    if ('role' in raw) {
      if (!personRoles.includes(raw.role as Person['role'])) return bad(`${where}.role`, 'is presenter, dj, guest or source');
      person.role = raw.role as Person['role'];
    }
    if ('slot' in raw) {
      const slot = slotValue(raw.slot, `${where}.slot`);
      if (isRefusal(slot)) return slot;
      if (studio.slotTaken(slot, identity)) return refuse(409, `Strip ${slot} is taken.`, `${where}.slot`);
      person.slot = slot;
    }
    if (own && person.own) {
      const wrong = assign(person.own, own, ownFields, `${where}.source`);
      if (wrong) return wrong;
      if ('connected_ms' in own) {
        if (!fits(own.connected_ms, 'number')) return bad(`${where}.source.connected_ms`, 'is a number');
        person.own.connected_since_ms = now - (own.connected_ms as number);
      }
    }
    if ('present' in raw) {
      if (typeof raw.present !== 'boolean') return bad(`${where}.present`, 'is true or false');
      if (!raw.present && person.present) leave(studio, person);
      else if (raw.present && !person.present) {
        const back = join(studio, { identity });
        if (isRefusal(back)) return back;
      }
    }
    if ('away_ms' in raw) {
      if (!fits(raw.away_ms, 'number')) return bad(`${where}.away_ms`, 'is a number');
      if (!person.present) person.left_ms = now - (raw.away_ms as number);
    }
  }
  return null;
}

const callerFields: Record<string, Kind> = {
  name: 'text',
  name_on_air: 'text',
  topic: 'text',
  on_air: 'bool',
  cue: 'bool',
  mute: 'bool',
  present: 'bool',
  linked: 'bool',
  arrived_ms: 'number',
  since_ms: 'number',
  line: 'text',
  note: 'text',
  sent: 'bool',
  taken: 'bool',
};

function callers(world: World, v: unknown): Refusal | null {
  const studio = world.studio;
  const s = studio.state;
  const now = studio.now();
  if (!isObj(v)) return bad('callers', 'maps identities to their fields, or to null');
  for (const [identity, raw] of Object.entries(v)) {
    const where = `callers.${identity}`;
    if (raw === null) {
      s.callers = s.callers.filter((c) => c.identity !== identity);
      s.talk = s.talk.filter((x) => x.identity !== identity && x.to !== identity);
      continue;
    }
    if (!isObj(raw)) return bad(where, 'is an object of caller fields, or null');
    const stray = unknownKeys(raw, [...Object.keys(callerFields), 'state', 'slot', 'consent', 'dropped_ms', 'declined', 'banned_before'], where);
    if (stray) return stray;
    let caller = studio.caller(identity);
    if (!caller) {
      const rang = studio.callIn(now, typeof raw.name === 'string' ? raw.name : identity, typeof raw.topic === 'string' ? raw.topic : '');
      if (!rang) return refuse(409, 'The queue is full.', where);
      rang.identity = identity;
      caller = rang;
    }
    const fields = assign(caller, raw, callerFields, where);
    if (fields) return fields;
    if ('state' in raw) {
      if (!callerStates.includes(raw.state as Caller['state'])) return bad(`${where}.state`, 'is waiting, screening or ready');
      caller.state = raw.state as Caller['state'];
    }
    if ('slot' in raw) {
      if (raw.slot === null) caller.slot = null;
      else {
        const slot = slotValue(raw.slot, `${where}.slot`);
        if (isRefusal(slot)) return slot;
        if (studio.slotTaken(slot, identity)) return refuse(409, `Strip ${slot} is taken.`, `${where}.slot`);
        caller.slot = slot;
      }
    }
    if ('consent' in raw) {
      const c = raw.consent;
      if (c === true) caller.consent = { by: 'caller', at_ms: caller.arrived_ms };
      else if (c === null || c === false) caller.consent = null;
      else if (isObj(c) && typeof c.by === 'string' && typeof c.at_ms === 'number') caller.consent = { by: c.by, at_ms: c.at_ms };
      else return bad(`${where}.consent`, 'is null, true, or {"by", "at_ms"}');
    }
    if ('declined' in raw) {
      const d = raw.declined;
      if (d === null) caller.declined = null;
      else if (isObj(d) && typeof d.reason === 'string') caller.declined = { at_ms: typeof d.at_ms === 'number' ? d.at_ms : now, reason: d.reason };
      else return bad(`${where}.declined`, 'is null or {"reason", "at_ms"}');
    }
    if ('banned_before' in raw) {
      const b = raw.banned_before;
      if (b === null) caller.banned_before = null;
      else if (isObj(b) && typeof b.date === 'string' && typeof b.reason === 'string') caller.banned_before = { date: b.date, reason: b.reason };
      else return bad(`${where}.banned_before`, 'is null or {"date", "reason"}');
    }
    if ('dropped_ms' in raw) {
      if (!fits(raw.dropped_ms, 'number?')) return bad(`${where}.dropped_ms`, 'is an instant or null');
      caller.dropped_ms = raw.dropped_ms as number | null;
      // A dropped link takes the caller off the desk; the place in the queue
      // is kept for a while.
      if (caller.dropped_ms !== null) Object.assign(caller, { present: false, linked: false, on_air: false, cue: false, slot: null });
    }
  }
  return null;
}

function talk(world: World, v: unknown): Refusal | null {
  if (!Array.isArray(v) || !v.every((x) => isObj(x) && typeof x.identity === 'string' && typeof x.to === 'string')) {
    return bad('talk', 'is a list of {"identity", "to"}');
  }
  world.studio.state.talk = v.map((x) => ({ identity: x.identity as string, to: x.to as string }));
  return null;
}

const postFields: Record<string, Kind> = {
  start_ms: 'number',
  source: 'text?',
  source_name: 'text?',
  held_by: 'text?',
  grace_ends_ms: 'number?',
  late_ends_ms: 'number?',
  on_air_at_ms: 'number?',
  standing_since_ms: 'number?',
};

function post(world: World, v: unknown): Refusal | null {
  const studio = world.studio;
  const s = studio.state;
  const now = studio.now();
  if (v === null) {
    s.post = null;
    return null;
  }
  if (!isObj(v)) return bad('post', 'is null or an object of post fields');
  const stray = unknownKeys(v, [...Object.keys(postFields), 'show', 'state', 'link_lost'], 'post');
  if (stray) return stray;
  let next: Post | null = s.post;
  if ('show' in v || !next) {
    const show = typeof v.show === 'string' ? world.schedule.find(v.show) : undefined;
    if (!show) return bad('post.show', 'is the slug of one of the station’s shows');
    const airing = world.schedule.airings(now, -1, 8).find((a) => a.show.slug === show.slug && a.end_ms > now);
    next = {
      ...(next ?? { state: null, source: null, source_name: null, held_by: null, grace_ends_ms: null, late_ends_ms: null, on_air_at_ms: null, standing_since_ms: null, link_lost: null }),
      show: show.slug,
      start_ms: airing?.start_ms ?? now,
    };
  }
  const fields = assign(next, v, postFields, 'post');
  if (fields) return fields;
  if ('state' in v) {
    if (!postStates.includes(v.state as PostState | null)) return bad('post.state', 'is standing_by, on_air, link_lost, not_connected, connecting or null');
    next.state = v.state as PostState | null;
  }
  if ('link_lost' in v) {
    const l = v.link_lost;
    if (l === null) next.link_lost = null;
    else if (isObj(l)) {
      const lost = {
        key_id: next.source ?? '',
        name: next.source_name ?? '',
        lost_ms: now,
        place_kept_until_ms: (typeof l.lost_ms === 'number' ? l.lost_ms : now) + placeKeptMs,
        covered: false,
        covers_ms: null,
      };
      const wrong = assign(lost, l, { key_id: 'text', name: 'text', lost_ms: 'number', place_kept_until_ms: 'number', covered: 'bool', covers_ms: 'number?' }, 'post.link_lost');
      if (wrong) return wrong;
      next.link_lost = lost;
    } else return bad('post.link_lost', 'is null or {"key_id", "name", "lost_ms", "place_kept_until_ms", "covered", "covers_ms"}');
  }
  s.post = next;
  return null;
}

function notice(world: World, v: unknown): Refusal | null {
  if (!isObj(v) || typeof v.title !== 'string') return bad('notice', 'is {"title", "message", "tone", "kind", "surface"}');
  const tone = v.tone === 'good' || v.tone === 'warning' || v.tone === 'serious' ? v.tone : 'plain';
  world.studio.notice({
    surface: typeof v.surface === 'string' ? v.surface : 'desk',
    kind: typeof v.kind === 'string' ? v.kind : 'station',
    tone,
    title: v.title,
    message: typeof v.message === 'string' ? v.message : '',
  });
  return null;
}

// The station turns a member of staff's windows to preparing (or back to
// live) on its own: their next command that changes the air gets 409, and
// their session record says so.
function preparing(world: World, v: unknown): Refusal | null {
  if (!isObj(v)) return bad('preparing', 'maps usernames to true or false');
  const changes: [string, boolean][] = [];
  for (const [username, on] of Object.entries(v)) {
    const account = world.accounts.byUsername(username);
    if (!account) return bad(`preparing.${username}`, 'is not a member of staff here');
    if (typeof on !== 'boolean') return bad(`preparing.${username}`, 'is true or false');
    changes.push([account.id, on]);
  }
  // Checked in full before any session changes, since sessions are not part
  // of the studio that a refused patch puts back.
  for (const [id, on] of changes) {
    for (const session of world.accounts.sessions) if (session.account_id === id && world.accounts.live(session)) session.preparing = on;
  }
  return null;
}
