import { describe, expect, it } from 'vitest';
import type { SessionRecord } from '../core/session.svelte';
import type { ActionType } from './actions';
import { CARTS_RULE, DESK_RULE, roleRefusal } from './desk-roles';

const staff = (role: string): SessionRecord => ({ kind: 'staff', role, account: { id: 'a1', name: 'Someone' } });

describe('the controls a role may work', () => {
  it.each<[string, SessionRecord | null, ActionType, string | null]>([
    ['a screener’s On', staff('screener'), 'on', DESK_RULE],
    ['a screener’s Cue', staff('screener'), 'cue', DESK_RULE],
    ['a screener’s picture switch', staff('screener'), 'picture', DESK_RULE],
    ['a screener’s Restart', staff('screener'), 'restart-playout', DESK_RULE],
    ['a screener’s cart', staff('screener'), 'cart-key', CARTS_RULE],
    ['a screener’s talk, which the station lets him hold', staff('screener'), 'talk', null],
    ['a screener’s taking a caller', staff('screener'), 'take-caller', null],
    ['a screener’s drop', staff('screener'), 'drop', null],
    ['a presenter’s On', staff('presenter'), 'on', null],
    ['a producer’s Cue', staff('producer'), 'cue', null],
    ['an admin’s cart', staff('admin'), 'cart', null],
    ['a role the page does not know, left to the station', staff('engineer'), 'on', null],
    ['the station key', { kind: 'station', role: 'admin' }, 'on', null],
    ['a session not read yet', null, 'on', null],
  ])('%s', (_case, me, type, refusal) => {
    expect(roleRefusal(type, me)).toBe(refusal);
  });
});
