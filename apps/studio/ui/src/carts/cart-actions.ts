// What each cart action decides, before anything is sent: fire or cue a
// pad's cart, say why a pad does nothing, stop the last cart, fade them all,
// choose a bank or move the focus on the wall. Nothing here touches the
// station or the window.

import type { Tone } from '../core/notes.svelte';
import type { StudioCarts } from '../core/studio-carts';
import { BANKS, type Catalogue } from '../core/cart-catalogue';
import { cartAt, COLUMNS, isMissing, PAD_KEYS, ROWS } from '../core/cart-pads';

export type CartOp = 'toggle' | 'cue' | 'stop_last' | 'fade_all' | 'clear_cue';

/** The body of a cart command. */
export interface CartCommand {
  op: CartOp;
  cart?: string;
}

export type CartAction =
  | { type: 'cart'; n: number }
  | { type: 'cart-key' | 'cart-cue'; slot: number }
  | { type: 'cart-stop-last' | 'fade-all' | 'cart-enter' }
  | { type: 'cart-move'; dx: number; dy: number }
  | { type: 'bank'; n: number };

export type CartDecision =
  | { kind: 'none' }
  | { kind: 'send'; body: CartCommand }
  | { kind: 'note'; tone: Tone; title: string; message: string }
  | { kind: 'bank'; n: number }
  | { kind: 'focus'; slot: number };

export interface CartContext {
  catalogue: Catalogue | null;
  carts: StudioCarts;
  bank: number;
  /** The pad with the keyboard focus, or null. */
  focus: number | null;
}

const NONE: CartDecision = { kind: 'none' };

/** Fires (or cues) the cart in a slot of the current bank. */
export function firePad(slot: number, cue: boolean, ctx: CartContext): CartDecision {
  const cart = cartAt(ctx.catalogue, ctx.bank, slot);
  if (cart === null) {
    return {
      kind: 'note',
      tone: 'good',
      title: 'No cart here yet',
      message: `Slot ${PAD_KEYS[slot - 1] ?? slot} of this bank is empty. Picking a cart from the library is not built yet; a cart is uploaded to its slot, or comes with a pack.`,
    };
  }
  if (isMissing(cart, ctx.carts)) {
    return { kind: 'note', tone: 'serious', title: 'File missing', message: `“${cart.label}” has no file. Re-link it in the library. The key does nothing.` };
  }
  return { kind: 'send', body: { op: cue ? 'cue' : 'toggle', cart: cart.id } };
}

/** The focus moved by one column or row from the focused pad (or pad 1), stopping at the edges. */
export function movedFocus(focus: number | null, dx: number, dy: number): number {
  const from = (focus ?? 1) - 1;
  const column = Math.min(COLUMNS - 1, Math.max(0, (from % COLUMNS) + Math.sign(dx)));
  const row = Math.min(ROWS - 1, Math.max(0, Math.floor(from / COLUMNS) + Math.sign(dy)));
  return row * COLUMNS + column + 1;
}

export function cartDecision(action: CartAction, ctx: CartContext): CartDecision {
  switch (action.type) {
    case 'cart':
      return firePad(action.n, false, ctx);
    case 'cart-key':
    case 'cart-cue':
      return firePad(action.slot, action.type === 'cart-cue', ctx);
    case 'cart-enter':
      return ctx.focus === null ? NONE : firePad(ctx.focus, false, ctx);
    case 'cart-stop-last':
      return ctx.carts.sounding.some((e) => !e.stopping && !e.cue) ? { kind: 'send', body: { op: 'stop_last' } } : NONE;
    case 'fade-all':
      return ctx.carts.sounding.length > 0 ? { kind: 'send', body: { op: 'fade_all' } } : NONE;
    case 'cart-move':
      return { kind: 'focus', slot: movedFocus(ctx.focus, action.dx, action.dy) };
    case 'bank':
      return action.n >= 1 && action.n <= BANKS ? { kind: 'bank', n: action.n } : NONE;
  }
}
