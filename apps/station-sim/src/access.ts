import type { Principal, Role } from './accounts.ts';
import { refuse, type Refusal } from './http.ts';
import type { Show } from './shows.ts';

// What a request needs of the one who sends it. The station key counts as an
// admin everywhere. Producers run the whole studio; presenters run it from the
// desk; screeners from the screener. Only admins manage the station itself.
export type Need =
  | 'signed-in'
  | 'desk'
  | 'screener'
  | 'carts'
  | 'chat-modes'
  | 'hold'
  | 'show-keys'
  | 'admin';

const allowed: Record<Exclude<Need, 'signed-in'>, readonly Role[]> = {
  desk: ['admin', 'producer', 'presenter'],
  screener: ['admin', 'producer', 'screener'],
  carts: ['admin', 'producer', 'presenter'],
  'chat-modes': ['admin', 'producer', 'screener'],
  hold: ['admin', 'producer'],
  'show-keys': ['admin', 'producer'],
  admin: ['admin'],
};

const refusals: Record<Exclude<Need, 'signed-in'>, string> = {
  desk: 'Only a presenter, a producer or an admin works the desk.',
  screener: 'Only a screener, a producer or an admin works the screener.',
  carts: 'Only a presenter, a producer or an admin fires carts.',
  'chat-modes': 'Only a screener, a producer or an admin changes the chat’s modes.',
  hold: 'Only a producer or an admin holds the handover or lets it run.',
  'show-keys': 'Only a producer or an admin lets a show key back in.',
  admin: 'Only an admin can do that.',
};

export function roleOf(principal: Principal): Role {
  return principal.kind === 'station' ? 'admin' : principal.account.role;
}

export function check(principal: Principal, need: Need): Refusal | null {
  if (need === 'signed-in') return null;
  return allowed[need].includes(roleOf(principal)) ? null : refuse(403, refusals[need]);
}

// The screener works a few things from the desk's table: holding talkback to
// the presenter, and talking to the caller being screened.
export const screenerDeskOps: readonly string[] = ['talk', 'talk_to'];
// The presenter reaches a few screener commands from the desk: taking the next
// caller at the Callers step, dropping a call and declining a caller who was
// sent.
export const presenterScreenerOps: readonly string[] = ['send', 'drop', 'decline'];

export function checkDeskOp(principal: Principal, op: unknown): Refusal | null {
  if (roleOf(principal) === 'screener' && typeof op === 'string' && screenerDeskOps.includes(op)) return null;
  return check(principal, 'desk');
}

export function checkScreenerOp(principal: Principal, op: unknown): Refusal | null {
  if (roleOf(principal) === 'presenter' && typeof op === 'string' && presenterScreenerOps.includes(op)) return null;
  return check(principal, 'screener');
}

// A show's step is changed by an admin, a producer, the station key, or the
// member of staff who presents that show.
export function mayChangeStep(principal: Principal, show: Show): boolean {
  const role = roleOf(principal);
  if (role === 'admin' || role === 'producer') return true;
  return principal.kind === 'staff' && show.presenter_account === principal.account.id;
}

// Changing what is on air is refused to a window that is preparing. The app
// reads its session again on this 409 and finds itself preparing.
export function checkLive(principal: Principal): Refusal | null {
  if (principal.kind === 'staff' && principal.session.preparing) {
    return refuse(409, 'This window is preparing, so it cannot change what is on air. Switch it to Live first.');
  }
  return null;
}
