// Carrying out the cart actions: the decision for each, then the command to
// the station, whose answer is a studio snapshot. A refusal is the desk's
// "Not done" in the station's own words, and nothing changes locally.

import { applyCommandAnswer } from '../core/apply-snapshot';
import { held, withinArmWindow } from '../core/held.svelte';
import { layOutAhead } from '../core/lay-out-ahead';
import { notes } from '../core/notes.svelte';
import { loadSession } from '../core/session.svelte';
import { commandPost } from '../core/station-client';
import { CommandError } from '../core/station-errors';
import { cuedCartSounds, studioCarts } from '../core/studio-carts';
import { studio } from '../core/studio.svelte';
import { prepare } from '../core/window-mode.svelte';
import type { CartBank } from '../core/preferences';
import { cartBank } from '../core/cart-bank.svelte';
import { cartDecision, type CartAction, type CartCommand, type CartContext, type CartDecision } from './cart-actions';
import { carts } from '../core/carts.svelte';

export const CART_COMMANDS = '/api/v1/carts/commands';

export function cartContext(): CartContext {
  return { catalogue: carts.catalogue, carts: studioCarts(studio.view), bank: cartBank.bank, focus: carts.cartFocus };
}

/** Sends one cart command and applies its answer; never rejects. */
export async function sendCartCommand(body: CartCommand): Promise<void> {
  try {
    applyCommandAnswer(await commandPost(CART_COMMANDS, body));
  } catch (failure) {
    notes.showNote('warning', 'Not done', failure instanceof Error ? failure.message : String(failure));
    if (failure instanceof CommandError && failure.status === 409) void loadSession();
  }
  layOutAhead();
}

export function carryOut(decision: CartDecision): void {
  switch (decision.kind) {
    case 'none':
      return;
    case 'send':
      void sendCartCommand(decision.body);
      return;
    case 'note':
      notes.showNote(decision.tone, decision.title, decision.message);
      return;
    case 'bank':
      cartBank.choose(decision.n as CartBank);
      return;
    case 'focus':
      carts.cartFocus = decision.slot;
      return;
  }
}

/** A cart action from a key (through the desk's key map) or a click. */
export function performCart(action: CartAction): void {
  carryOut(cartDecision(action, cartContext()));
}

/** A click on a pad or on the desk's glance: in a preparing window only the nudge. */
export function clickPad(action: CartAction): void {
  if (prepare.mode === 'preparing') {
    prepare.nudge();
    return;
  }
  performCart(action);
}

/** Escape on the Carts tab: stops what sounds in the headphones. */
export function clearCue(): void {
  if (cuedCartSounds(studioCarts(studio.view))) void sendCartCommand({ op: 'clear_cue' });
}

/** Whether the fade is armed and waiting for its second press. */
export function fadeArmed(now: number): boolean {
  const armed = held.armed;
  return armed !== null && armed.what === 'fade-all' && withinArmWindow(armed.when, now);
}

/** The fade button: the first click arms it, a second within the window fades every cart. */
export function pressFade(): void {
  if (prepare.mode === 'preparing') {
    prepare.nudge();
    return;
  }
  const now = Date.now();
  if (fadeArmed(now)) {
    held.armed = null;
    performCart({ type: 'fade-all' });
    return;
  }
  held.armed = { what: 'fade-all', when: now };
}
