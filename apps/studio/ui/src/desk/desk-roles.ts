// Which desk controls a role may work. The station decides, and says so in
// its refusals; the desk draws off, titled with the station's own rule, only
// the controls a role is sure to be refused, so that a role the station lets
// in is never held back by the page. Talking, and taking, dropping and
// declining a caller, are a screener's work as well, so they stay on for one.

import type { SessionRecord } from '../core/session.svelte';
import type { ActionType } from './actions';

interface Rule {
  roles: readonly string[];
  /** The station's sentence when it refuses another role. */
  rule: string;
}

export const DESK_RULE = 'Only a presenter, a producer or an admin works the desk.';
export const CARTS_RULE = 'Only a presenter, a producer or an admin fires carts.';

const DESK: Rule = { roles: ['admin', 'producer', 'presenter'], rule: DESK_RULE };
const CARTS: Rule = { roles: ['admin', 'producer', 'presenter'], rule: CARTS_RULE };

const RULES: Partial<Record<ActionType, Rule>> = {
  on: DESK,
  cue: DESK,
  mute: DESK,
  dump: DESK,
  'end-pass': DESK,
  disconnect: DESK,
  'end-show': DESK,
  'restart-playout': DESK,
  picture: DESK,
  handover: DESK,
  cart: CARTS,
  'cart-key': CARTS,
  'cart-cue': CARTS,
  'cart-stop-last': CARTS,
  'fade-all': CARTS,
  'cart-enter': CARTS,
};

// A role this page does not know may be one the station added since: it is
// left to the station.
const KNOWN_ROLES: readonly string[] = ['admin', 'producer', 'presenter', 'screener'];

/**
 * The station's rule that refuses this session the action, or null. The
 * station key and a session not read yet are left to the station.
 */
export function roleRefusal(type: ActionType, me: SessionRecord | null): string | null {
  const rule = RULES[type];
  if (rule === undefined || me === null || me.kind !== 'staff' || !KNOWN_ROLES.includes(me.role)) return null;
  return rule.roles.includes(me.role) ? null : rule.rule;
}
