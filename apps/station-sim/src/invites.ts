import { randomBytes } from 'node:crypto';
import type { Principal } from './accounts.ts';
import { roleOf } from './access.ts';
import { atLeast, stepNames } from './desk.ts';
import { optionalText, refuse, type Refusal } from './http.ts';
import { ownIdentity } from './seed.ts';
import type { Invitation, Studio } from './studio.ts';

// An invitation link works for four hours; a name on a tile is short.
export const invitationMs = 4 * 3_600_000;
export const nameLimit = 120;
export const joinPrefix = '/join/';

const roles: readonly Invitation['role'][] = ['dj', 'guest', 'presenter'];

function answer(inv: Invitation): Record<string, unknown> {
  return { link: joinPrefix + inv.secret, name: inv.name, role: inv.role, identity: inv.identity, expires_at_ms: inv.expires_at_ms };
}

function identityFor(role: string, name: string, studio: Studio): string {
  const base = `${role}-${name.toLowerCase().normalize('NFKD').replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '') || 'someone'}`;
  let identity = base;
  for (let n = 2; studio.strip(identity) || studio.state.invites.some((i) => i.identity === identity); n++) identity = `${base}-${n}`;
  return identity;
}

// POST /api/v1/invites: a link for a guest, a presenter or the next show's DJ
// to join the room, or (with `for_me`) the signed-in member of staff's own
// microphone link. A new own link replaces the old one.
export function invite(studio: Studio, principal: Principal, body: Record<string, unknown>): Record<string, unknown> | Refusal {
  studio.advance();
  const s = studio.state;
  const now = studio.now();
  const step = studio.stepInForce();
  s.invites = s.invites.filter((i) => i.expires_at_ms > now);

  if (body.for_me === true) {
    if (principal.kind !== 'staff') {
      return refuse(422, 'The station key has no microphone of its own. Sign in as yourself to get your own microphone link.');
    }
    const account = principal.account;
    const seat = account.role === 'screener' ? 'screener' : 'presenter';
    const inv: Invitation = {
      secret: randomBytes(18).toString('base64url'),
      identity: ownIdentity(seat, account.id),
      name: account.name,
      role: seat,
      made_ms: now,
      expires_at_ms: now + invitationMs,
      for_account: account.id,
    };
    s.invites = s.invites.filter((i) => i.for_account !== account.id);
    s.invites.push(inv);
    return answer(inv);
  }

  if (roleOf(principal) === 'screener') return refuse(403, 'Only a presenter, a producer or an admin invites people to the room.');
  const role = roles.find((r) => r === body.role);
  if (!role) return refuse(400, 'They join as a DJ, a guest or a presenter.', 'role');
  const raw = optionalText(body, 'name');
  if (typeof raw !== 'string') return raw;
  const name = raw.trim();
  if (name === '') return refuse(400, 'Enter their name: the desk shows it on their tile.', 'name');
  if ([...name].length > nameLimit) return refuse(400, 'Use a shorter name: 120 characters at most.', 'name');
  if (!atLeast(step, 'guests')) return refuse(422, `This show runs at ${stepNames[step]}, so invitations are off. They come with Guests.`);
  if (role === 'dj' && !atLeast(step, 'full')) return refuse(422, `An invitation for the next show’s DJ comes with Full; this show runs at ${stepNames[step]}.`);
  const inv: Invitation = {
    secret: randomBytes(18).toString('base64url'),
    identity: identityFor(role, name, studio),
    name,
    role,
    made_ms: now,
    expires_at_ms: now + invitationMs,
    for_account: null,
  };
  s.invites.push(inv);
  return answer(inv);
}

export function invitationBySecret(studio: Studio, secret: string): Invitation | undefined {
  const now = studio.now();
  return studio.state.invites.find((i) => i.secret === secret && i.expires_at_ms > now);
}
