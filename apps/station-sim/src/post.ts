import { refuse, type Refusal } from './http.ts';
import { hostStrip, steadyMs } from './room.ts';
import { muteOf, onAirOf, type Person, type Studio } from './studio.ts';

// The handover to a host who broadcasts from their own studio, as the
// schedule runs it: the post (when their slot begins), a grace before the
// schedule puts a standing-by host on air, a late host's count, and the kept
// place of a host whose link dropped.

function first(name: string): string {
  return name.trim().split(/\s+/)[0] || name;
}

function othersOpen(studio: Studio, except: Person | undefined): boolean {
  return studio.strips().some((x) => onAirOf(x) && !muteOf(x) && !(x.kind === 'person' && x.person === except));
}

// A host goes on air by the schedule, by a press or as the show before ends:
// the desk takes the air back from automation, and any count is done.
export function putOn(studio: Studio, host: Person): void {
  const s = studio.state;
  host.on_air = true;
  host.mute = false;
  if (s.mode !== null) s.mode = 'live';
  if (s.post) {
    s.post.state = 'on_air';
    s.post.grace_ends_ms = null;
    s.post.late_ends_ms = null;
    s.post.on_air_at_ms = null;
    s.post.standing_since_ms = null;
  }
}

// The host standing by for the handover, in the room or from their own
// studio, whom ending the show puts on air.
export function standingByHost(studio: Studio): Person | undefined {
  const post = studio.state.post;
  if (post?.state !== 'standing_by' || !post.source || post.link_lost) return undefined;
  const host = hostStrip(studio, post.source);
  return host?.present && !host.on_air ? host : undefined;
}

// Moves the handover on to the clock's instant. Answers whether anything
// changed.
export function advancePost(studio: Studio): boolean {
  const s = studio.state;
  const post = s.post;
  if (!post) return false;
  const now = studio.now();
  const lost = post.link_lost;
  if (lost) {
    const host = hostStrip(studio, lost.key_id);
    if (host?.present && host.own && now - host.own.connected_since_ms >= steadyMs) {
      // The link held steady: the host has their air back unless someone
      // else took it meanwhile, in which case they stand by.
      post.link_lost = null;
      if (othersOpen(studio, host)) {
        post.state = 'standing_by';
        post.standing_since_ms = now;
      } else putOn(studio, host);
      return true;
    }
    if (!host && now >= lost.place_kept_until_ms) {
      post.link_lost = null;
      post.state = 'not_connected';
      return true;
    }
    if (!lost.covered && lost.covers_ms !== null && now >= lost.covers_ms && !othersOpen(studio, undefined)) {
      lost.covered = true;
      return true;
    }
    return false;
  }
  const ends = post.grace_ends_ms ?? post.late_ends_ms;
  if (ends !== null && now >= ends && post.held_by === null && post.state === 'standing_by' && post.source) {
    const host = hostStrip(studio, post.source);
    if (host && !host.on_air) {
      putOn(studio, host);
      return true;
    }
  }
  return false;
}

// POST /api/v1/sources/{key}/go: a standing-by host goes on air now.
export function go(studio: Studio, key: string): Refusal | null {
  studio.advance();
  const host = hostStrip(studio, key);
  if (!host) return refuse(404, 'Nobody with that key is connected to the desk.');
  if (host.on_air) return refuse(409, `${first(host.name)} is on air already.`);
  if (!host.present) return refuse(409, `${first(host.name)}’s link is down, so they cannot go on air.`);
  putOn(studio, host);
  return null;
}

// POST /api/v1/sources/{key}/not-yet: stops a late host's count; they stay
// standing by and go on air by a press.
export function notYet(studio: Studio, key: string): Refusal | null {
  studio.advance();
  const post = studio.state.post;
  if (!post || post.source !== key || post.late_ends_ms === null) return refuse(409, 'No count is running for that host.');
  post.late_ends_ms = null;
  post.on_air_at_ms = null;
  return null;
}

// POST /api/v1/sources/{key}/off-air: lets a lost host's place go. Automation
// takes the air when nobody else has it.
export function offAir(studio: Studio, key: string): { covered: boolean } | Refusal {
  studio.advance();
  const s = studio.state;
  const post = s.post;
  if (!post?.link_lost || post.link_lost.key_id !== key) {
    const host = hostStrip(studio, key);
    if (host) return refuse(409, `${first(host.name)}’s link is not lost. Take them off air with their On key.`);
    return refuse(404, 'No place is kept for that key.');
  }
  const host = hostStrip(studio, key);
  if (host) host.on_air = false;
  post.link_lost = null;
  post.state = host ? 'standing_by' : 'not_connected';
  post.standing_since_ms = host ? studio.now() : null;
  let covered = false;
  if (s.mode !== null && !othersOpen(studio, undefined)) {
    covered = s.mode !== 'auto';
    s.mode = 'auto';
  }
  return { covered };
}

// POST and DELETE /api/v1/air/post/hold: the handover happens only by a press
// while it is held.
export function hold(studio: Studio, by: string | null): Refusal | null {
  studio.advance();
  const post = studio.state.post;
  if (!post) return refuse(409, 'There is no handover to hold.');
  post.held_by = by;
  return null;
}

// Today's show ends when the slot of the show on air does, or six hours on
// when nothing is on air.
function endOfToday(studio: Studio): number {
  return studio.airing()?.end_ms ?? studio.now() + 6 * 3_600_000;
}

// POST /api/v1/sources/{key}/disconnect: closes a host's connection and turns
// their key away, so software that reconnects by itself stays out.
export function disconnect(studio: Studio, key: string): Refusal | null {
  studio.advance();
  const s = studio.state;
  const host = s.people.find((p) => p.own?.key === key);
  const known = host !== undefined || s.post?.source === key || s.post?.link_lost?.key_id === key;
  if (!known) return refuse(404, 'No host with that show key is on the desk.');
  if (host) {
    s.people = s.people.filter((p) => p !== host);
    s.talk = s.talk.filter((p) => p.identity !== host.identity && p.to !== host.identity);
  }
  if (s.post?.source === key) {
    s.post.state = 'not_connected';
    s.post.link_lost = null;
    s.post.standing_since_ms = null;
  }
  s.turned_away = s.turned_away.filter((t) => t.key !== key);
  s.turned_away.push({ key, until_ms: endOfToday(studio) });
  return null;
}

// DELETE /api/v1/sources/{key}/disconnect: lets a turned-away key back in.
export function letBackIn(studio: Studio, key: string): void {
  studio.state.turned_away = studio.state.turned_away.filter((t) => t.key !== key);
}
