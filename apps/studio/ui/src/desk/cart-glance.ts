// The desk's glance at the carts: the top row of the bank in view, slots 1
// to 6, which F1 to F6 fire from any tab.

import type { Catalogue } from '../core/cart-catalogue';
import { bankColour, cartTime, padStatus, resolveBank } from '../core/cart-pads';
import type { StudioCarts } from '../core/studio-carts';

export const GLANCE_SLOTS = 6;

export interface GlanceSlot {
  n: number;
  empty: boolean;
  label: string;
  /** "no cart", "file missing", the time left ("loop" for a bed) or the duration. */
  sub: string;
  /** The share still to play while it sounds, for the ring; null when silent. */
  progress: number | null;
  spoken: string;
}

export interface CartGlance {
  /** "Carts · {bank's name}". */
  title: string;
  /** "bank {n}, station" or "bank {n}, show"; just "bank {n}" when it has not been made. */
  line: string;
  colour: string;
  slots: GlanceSlot[];
}

export function cartGlance(catalogue: Catalogue | null, carts: StudioCarts, bank: number, now: number): CartGlance {
  const resolved = resolveBank(catalogue, bank);
  const owner = resolved.bank === null ? '' : resolved.bank.show === null ? ', station' : ', show';
  const slots = resolved.pads.slice(0, GLANCE_SLOTS).map((cart, i): GlanceSlot => {
    const n = i + 1;
    if (cart === null) return { n, empty: true, label: 'Empty', sub: 'no cart', progress: null, spoken: `F${n}, empty slot` };
    const status = padStatus(cart, carts, now);
    let sub = cartTime(cart.duration_ms);
    if (status.state === 'missing') sub = 'file missing';
    else if (status.entry !== null) sub = status.leftMs === null ? 'loop' : `−${cartTime(status.leftMs)}`;
    return { n, empty: false, label: cart.label, sub, progress: status.progress, spoken: `F${n}, ${cart.label}, ${sub}` };
  });
  return {
    title: `Carts · ${resolved.bank?.name || `Bank ${bank}`}`,
    line: `bank ${bank}${owner}`,
    colour: bankColour(resolved.bank),
    slots,
  };
}
