// The cart actions the desk's key map gives, by type, for the frame to hand
// to the desk's performer; and Escape's clearing of the cue.

import { nav } from '../core/navigation.svelte';
import type { CartAction } from './cart-actions';
import { clearCue, performCart } from './cart-commands.svelte';

export const CART_ACTIONS = ['cart', 'cart-key', 'cart-cue', 'cart-stop-last', 'fade-all', 'bank', 'cart-move', 'cart-enter'] as const;

function isCartAction(action: { type: string }): action is CartAction {
  return (CART_ACTIONS as readonly string[]).includes(action.type);
}

/** Performs a cart action record from the desk's key map. */
export function performCartAction(action: { type: string }): void {
  if (isCartAction(action)) performCart(action);
}

/** Escape on the Carts tab, when the desk found a cued cart to clear. */
export function escapeOnCarts(): void {
  if (nav.tab === 'carts') clearCue();
}
