import { refuse, type Refusal } from './http.ts';
import type { Invitation, OwnStudio, Person, Post, Studio } from './studio.ts';

// People take the first free strip in this order: strip 4 is where the
// screener sends callers, so it is filled last.
export const joinOrder: readonly number[] = [1, 2, 3, 5, 4];
// How long a host's place is kept after their own-studio link drops, how long
// a station without automation takes to put its fallback on, and how long a
// returning link must hold before the host is put back.
export const placeKeptMs = 3 * 60_000;
export const fallbackAfterMs = 8_000;
export const steadyMs = 10_000;

// What a join says about the person; anything left out comes from their
// invitation, or from the role's habit (a DJ arrives off air, a guest on).
export interface Joining {
  identity: string;
  name?: string;
  role?: Person['role'];
  slot?: number;
  on_air?: boolean;
  linked?: boolean;
  own?: Partial<OwnStudio> & { connected_ms?: number };
}

export function freeSlot(studio: Studio): number | null {
  return joinOrder.find((n) => !studio.slotTaken(n)) ?? null;
}

function liveInvitation(studio: Studio, identity: string): Invitation | undefined {
  const now = studio.now();
  return studio.state.invites.find((i) => i.identity === identity && i.expires_at_ms > now);
}

function turnedAway(studio: Studio, key: string): boolean {
  const now = studio.now();
  return studio.state.turned_away.some((t) => t.key === key && t.until_ms > now);
}

// Someone arrives in the room: a guest from an invitation, a host from their
// own studio, or a person coming back to the strip they left a moment ago.
// The screener takes their seat rather than a strip, and gives null.
export function join(studio: Studio, j: Joining): Person | null | Refusal {
  const s = studio.state;
  const now = studio.now();
  const back = s.people.find((p) => p.identity === j.identity);
  if (back) {
    back.present = true;
    back.linked = j.linked ?? true;
    back.left_ms = null;
    return back;
  }

  const invited = liveInvitation(studio, j.identity);
  if (invited?.role === 'screener') {
    s.screener = { identity: j.identity, name: invited.name };
    return null;
  }
  const role = j.role ?? (invited ? invited.role : undefined);
  if (role === undefined) return refuse(400, 'Say which role they join as: presenter, dj, guest or source.', 'role');
  const own =
    role === 'source'
      ? {
          key: j.own?.key ?? `key-${j.identity}`,
          show: j.own?.show ?? studio.airing()?.show.slug ?? studio.schedule.shows[0]?.slug ?? '',
          way: j.own?.way ?? 'srt',
          format: j.own?.format ?? 'AAC 48 kHz stereo',
          monitor: j.own?.monitor ?? true,
          leveller_db: j.own?.leveller_db ?? 0,
          connected_since_ms: now - (j.own?.connected_ms ?? 0),
        }
      : null;
  if (own && turnedAway(studio, own.key)) return refuse(409, 'That show key is turned away for the rest of today’s show. Let it back in under Settings › Own studios.');

  const lost = own !== null && s.post?.link_lost?.key_id === own.key ? s.post.link_lost : null;
  let slot = j.slot ?? null;
  if (slot !== null && studio.slotTaken(slot)) return refuse(409, `Strip ${slot} is taken.`, 'slot');
  slot ??= freeSlot(studio);
  if (slot === null) return refuse(409, 'All five strips of the desk are taken. Someone has to leave before anyone else can join.');

  const person: Person = {
    identity: j.identity,
    name: j.name ?? invited?.name ?? j.identity,
    role,
    slot,
    // A host whose link came back waits off air until it holds steady.
    on_air: lost ? false : (j.on_air ?? (invited ? invited.role !== 'dj' : false)),
    mute: false,
    cue: false,
    present: true,
    left_ms: null,
    linked: j.linked ?? true,
    own,
  };
  s.people.push(person);
  if (role === 'presenter' && s.presenter_seat === null) s.presenter_seat = person.identity;
  if (own && s.post?.source === own.key && !lost) {
    s.post.state = person.on_air ? 'on_air' : 'standing_by';
    s.post.standing_since_ms = person.on_air ? null : now;
  }
  return person;
}

// Someone leaves the room, or their link goes. A person's strip is kept for a
// while in case they come back; a host in their own studio who had the air
// leaves a kept place that the schedule covers.
export function leave(studio: Studio, person: Person): void {
  const s = studio.state;
  const now = studio.now();
  s.talk = s.talk.filter((p) => p.identity !== person.identity && p.to !== person.identity);
  if (person.own) {
    s.people = s.people.filter((p) => p !== person);
    ownLinkLost(studio, person, person.own);
    return;
  }
  person.present = false;
  person.linked = false;
  person.left_ms = now;
}

function ownLinkLost(studio: Studio, person: Person, own: OwnStudio): void {
  const s = studio.state;
  const now = studio.now();
  if (!person.on_air) {
    if (s.post?.source === own.key) s.post.state = 'not_connected';
    return;
  }
  const othersOpen = studio.strips().some((x) => (x.kind === 'person' ? x.person.on_air && !x.person.mute : x.caller.on_air && !x.caller.mute));
  let covered = false;
  let coversMs: number | null = null;
  if (!othersOpen) {
    if (s.mode === null) coversMs = now + fallbackAfterMs;
    else {
      s.mode = 'auto';
      covered = true;
    }
  }
  const post = s.post?.source === own.key ? s.post : hostPost(studio, own.key, person.name);
  post.state = 'link_lost';
  post.link_lost = { key_id: own.key, name: person.name, lost_ms: now, place_kept_until_ms: now + placeKeptMs, covered, covers_ms: coversMs };
  s.post = post;
}

// The post of the host who has the air now, for a station that had none:
// their own show's slot, so the kept place has a show to belong to.
function hostPost(studio: Studio, key: string, name: string): Post {
  const on = studio.airing();
  return {
    show: on?.show.slug ?? studio.state.last_show ?? '',
    start_ms: on?.start_ms ?? studio.now(),
    state: null,
    source: key,
    source_name: name,
    held_by: null,
    grace_ends_ms: null,
    late_ends_ms: null,
    on_air_at_ms: null,
    standing_since_ms: null,
    link_lost: null,
  };
}

export function hostStrip(studio: Studio, key: string): Person | undefined {
  return studio.state.people.find((p) => p.own?.key === key || p.identity === key);
}
