import { atLeast } from './desk.ts';
import { noise } from './prng.ts';
import { hostStrip } from './room.ts';
import type { Airing, Show } from './shows.ts';
import { clockTime } from './station-time.ts';
import { heldMs, identityOf, linkedOf, muteOf, onAirOf, presentOf, type Caller, type Strip, type Studio } from './studio.ts';

// The studio on the wire: the snapshot that the event stream pushes and every
// studio command answers with, made from the model as it stands. Everything
// that only depends on the time (meters, the audience, a delay filling up) is
// worked out here, at the instant the snapshot is made.

// Whether the session that asks may change the step of a show.
export type MayChange = (show: Show) => boolean;

// The whole studio as the app reads it, for one session: only `may_change`
// of the step depends on who asks.
export function snapshot(studio: Studio, mayChange: MayChange): Record<string, unknown> {
  const now = studio.now();
  const s = studio.state;
  const on = studio.airing();
  const lastShow = on?.show ?? (s.last_show ? studio.schedule.find(s.last_show) : undefined);
  const next = studio.schedule.next(now);
  const step = studio.stepInForce();
  const open = studio.strips().filter((x) => onAirOf(x) && !muteOf(x));
  const sounding = s.sounding.filter((c) => c.ends_ms === null || c.ends_ms > now);
  const micOpen = open.some((x) => presentOf(x));
  // Beds duck under a voice: an open microphone, or a sweeper over them.
  const sweeping = sounding.some((c) => !c.stopping && studio.library.find(c.cart)?.mode === 'sweeper');

  const view: Record<string, unknown> = {
    now_ms: now,
    station: s.station,
    mode: s.mode,
    default_fallback: s.default_fallback,
    desk: deskView(studio, now, open),
    sources: studio.strips().map((x) => sourceView(studio, x, now)),
    callers: s.callers.map((c, i) => callerView(studio, c, i + 1, now)),
    seats: {
      presenter: s.presenter_seat,
      screener: s.screener?.identity ?? null,
      presenter_name: s.people.find((p) => p.identity === s.presenter_seat)?.name ?? null,
      screener_name: s.screener?.name ?? null,
    },
    carts: {
      version: s.carts_version,
      sounding,
      missing: studio.library.missing(),
      desk: s.desk.reachable,
      desk_error: s.desk.reachable ? null : s.desk.error,
      importing: s.carts_importing,
      mic_open: micOpen,
      ducked: micOpen || sweeping,
    },
    chat: { ...s.chat },
    show: {
      title: on ? on.show.name : '',
      rundown: on ? rundown(studio, on, now) : [],
    },
    step: {
      step,
      show: lastShow ? { name: lastShow.name, slug: lastShow.slug } : null,
      on_air: on !== null,
      may_change: lastShow ? mayChange(lastShow) : false,
      next: next ? { name: next.show.name, slug: next.show.slug, start_ms: next.start_ms, step: next.show.step } : null,
    },
    post: postView(studio),
    notices: s.notices,
    audience: audienceView(studio, now),
    listener_delay: listenerDelay(studio, now),
    desk_taking_callers: s.desk_taking_callers,
    // The talkback held now, so every window can light the Talk chip of
    // whoever is being talked to, not only the window that holds the key.
    talk: s.talk.map((p) => ({ ...p })),
  };
  // A station too old to work out the listeners' delay sends none.
  if (!s.listener_delay) delete view.listener_delay;
  return view;
}

function deskView(studio: Studio, now: number, open: Strip[]): Record<string, unknown> {
  const d = studio.state.desk;
  const delay = d.delay;
  const held = delay ? heldMs(delay, now) : 0;
  let picture: Record<string, unknown> | null = null;
  if (d.picture) {
    // The camera follows the audio: the first open strip that sends a
    // picture is on camera, and with nobody open the slate is. Below Full the
    // picture is held on the slate, whatever was chosen at Full, as the step
    // menu promises when a show moves down.
    const mode = atLeast(studio.stepInForce(), 'full') ? d.picture.mode : 'slate';
    const cameras = studio.cameras();
    const onCamera = mode === 'auto' ? open.map(identityOf).find((id) => cameras.includes(id)) : undefined;
    picture = {
      mode: { mode },
      shot: onCamera ? 'person' : 'slate',
      identity: onCamera ?? null,
      cameras,
    };
    const still = studio.state.still;
    if (still) picture.still = { width: still.width, height: still.height };
  }
  return {
    reachable: d.reachable,
    error: d.reachable ? null : d.error,
    playout: {
      connected: d.playout.connected,
      for_ms: d.playout.since_ms === null ? null : Math.max(0, now - d.playout.since_ms),
    },
    delay: delay
      ? {
          target_ms: delay.target_ms,
          delay_ms: Math.round(held),
          rebuilding: held < delay.target_ms,
          dumps: delay.dumps,
          dumped_at_ms: delay.dumped_at_ms,
        }
      : null,
    picture,
  };
}

function sourceView(studio: Studio, x: Strip, now: number): Record<string, unknown> {
  const loudness = meter(studio, identityOf(x), presentOf(x) && linkedOf(x), now);
  if (x.kind === 'caller') {
    const c = x.caller;
    return {
      identity: c.identity,
      name: c.name,
      role: 'caller',
      slot: c.slot,
      on_air: c.on_air,
      mute: c.mute,
      cue: c.cue,
      present: c.present,
      away_ms: c.dropped_ms === null ? null : now - c.dropped_ms,
      linked: c.linked,
      ...loudness,
      caller: { sent: c.sent, taken: c.taken, name_on_air: c.name_on_air, line: c.line, note: c.note },
    };
  }
  const p = x.person;
  const view: Record<string, unknown> = {
    identity: p.identity,
    name: p.name,
    role: p.role,
    slot: p.slot,
    on_air: p.on_air,
    mute: p.mute,
    cue: p.cue,
    present: p.present,
    away_ms: p.present || p.left_ms === null ? null : now - p.left_ms,
    linked: p.linked,
    ...loudness,
  };
  if (p.own) {
    view.source = {
      key: p.own.key,
      show: p.own.show,
      way: p.own.way,
      format: p.own.format,
      monitor: p.own.monitor,
      leveller_db: p.own.leveller_db,
      connected_ms: now - p.own.connected_since_ms,
    };
  }
  return view;
}

function callerView(studio: Studio, c: Caller, ordinal: number, now: number): Record<string, unknown> {
  return {
    identity: c.identity,
    name: c.name,
    name_on_air: c.name_on_air,
    ordinal,
    state: c.state,
    slot: c.slot,
    on_air: c.on_air,
    cue: c.cue,
    present: c.present,
    linked: c.linked,
    lufs: meter(studio, c.identity, c.present && c.linked, now).lufs,
    arrived_ms: c.arrived_ms,
    since_ms: c.since_ms,
    topic: c.topic,
    line: c.line,
    note: c.note,
    consent: c.consent,
    dropped_ms: c.dropped_ms,
    declined: c.declined,
    banned_before: c.banned_before,
  };
}

// Short-term loudness moves every second around the desk's target of −23
// LUFS; it is derived from the identity and the second so that the same
// instant always reads the same.
function meter(studio: Studio, identity: string, live: boolean, now: number): { lufs: number | null; lufs_peak: number | null } {
  if (!live) return { lufs: null, lufs_peak: null };
  const second = Math.floor(now / 1000);
  const lufs = Math.round((-23 + (noise(`${studio.seedName}:${identity}:${second}`) - 0.5) * 8) * 10) / 10;
  const peak = Math.round((lufs + 2 + noise(`${identity}:peak:${second}`) * 4) * 10) / 10;
  return { lufs, lufs_peak: peak };
}

function rundown(studio: Studio, on: Airing, now: number): Record<string, unknown>[] {
  return on.show.rundown
    .map((row) => ({ at_ms: on.start_ms + row.after_min * 60_000, row }))
    .filter(({ at_ms }) => at_ms >= now)
    .slice(0, 6)
    .map(({ at_ms, row }) => ({
      at: clockTime(at_ms, studio.schedule.zone),
      title: row.title,
      hard_post: row.hard_post,
      key: row.key,
      detail: row.detail,
    }));
}

function audienceView(studio: Studio, now: number): Record<string, unknown> | null {
  const a = studio.state.audience;
  if (!a) return null;
  if (a.base === null) return { listeners: null, error: a.error, by_mount: [], edges: a.edges };
  // The count drifts slowly with the hour and jitters every ten seconds.
  const bucket = Math.floor(now / 10_000);
  const drift = a.moving ? Math.round(Math.sin(now / 600_000) * a.base * 0.05) : 0;
  const jitter = a.moving ? Math.round((noise(`${studio.seedName}:audience:${bucket}`) - 0.5) * 10) : 0;
  const listeners = Math.max(0, a.base + drift + jitter);
  const shares = a.mounts.map((_, i) => (i === 0 ? 0.7 : 0.3 / Math.max(1, a.mounts.length - 1)));
  const byMount = a.mounts.map((mount, i) => ({ mount, listeners: Math.round(listeners * (shares[i] ?? 0)) }));
  const counted = byMount.reduce((n, m) => n + m.listeners, 0);
  if (byMount[0]) byMount[0].listeners += listeners - counted;
  return { listeners, error: null, by_mount: byMount, edges: a.edges };
}

function listenerDelay(studio: Studio, now: number): Record<string, unknown> {
  const s = studio.state;
  const desk = s.desk.delay ? Math.round(heldMs(s.desk.delay, now)) : 0;
  return {
    ms: desk + (s.process_ms ?? 0) + s.rest_ms,
    basis: s.measured ? 'measured' : 'estimate',
    desk_ms: desk,
    process_ms: s.process_ms,
    rest_ms: s.rest_ms,
  };
}

// The post as the snapshot carries it.
function postView(studio: Studio): Record<string, unknown> | null {
  const post = studio.state.post;
  if (!post) return null;
  const show = studio.schedule.find(post.show);
  const host = post.source ? hostStrip(studio, post.source) : undefined;
  const holders = studio
    .strips()
    .filter((x) => onAirOf(x) && !(x.kind === 'person' && x.person === host))
    .map((x) => (x.kind === 'person' ? x.person.name : x.caller.name_on_air || x.caller.name));
  return {
    show: { name: show?.name ?? post.show, slug: post.show, start_ms: post.start_ms, started: studio.now() >= post.start_ms },
    state: post.state,
    source: post.source,
    source_name: post.source_name,
    held_by: post.held_by,
    holders,
    grace_ends_ms: post.grace_ends_ms,
    late_ends_ms: post.late_ends_ms,
    on_air_at_ms: post.on_air_at_ms,
    standing_since_ms: post.standing_since_ms,
    link_lost: post.link_lost ? { ...post.link_lost } : null,
  };
}
