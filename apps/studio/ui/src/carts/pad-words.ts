// What a pad says: the line under its label, the time on it, the ducking
// words for a bed under a voice, and its spoken label.

import type { CatalogueCart, CartMode } from '../core/cart-catalogue';
import { cartTime, secondsUp, type PadStatus } from '../core/cart-pads';
import type { StudioCarts } from '../core/studio-carts';

export const MODE_WORDS: Readonly<Record<CartMode, string>> = { one_shot: 'one-shot', bed: 'bed', sweeper: 'sweeper' };

export const MODE_GLYPHS: Readonly<Record<CartMode, string>> = { one_shot: 'g-once', bed: 'g-loop', sweeper: 'g-sweep' };

/** What the snapshot's sources need for the ducking words. */
export interface MicSource {
  name?: string;
  on_air?: boolean;
  mute?: boolean;
  present?: boolean;
}

/** Why beds are ducked: the first open, present source's mic, any mic, or a sweeper. */
export function duckedWhy(carts: StudioCarts, sources: readonly MicSource[]): string {
  if (!carts.micOpen) return 'a sweeper is playing';
  const open = sources.find((s) => s.on_air === true && s.mute !== true && s.present !== false && typeof s.name === 'string' && s.name !== '');
  return open ? `${open.name}’s mic is open` : 'a mic is open';
}

/** The time on a sounding pad: elapsed for a bed, else the time left after a minus sign. */
export function soundingTime(status: PadStatus): string | null {
  if (status.leftMs !== null) return `−${cartTime(status.leftMs)}`;
  return status.elapsedMs === null ? null : cartTime(status.elapsedMs);
}

export interface PadWords {
  /** The line under the label. */
  line: string;
  /** The time on the pad, when it has one. */
  time: string | null;
  /** The ducking words for a bed under a voice, or null. */
  ducked: string | null;
  spoken: string;
}

/** A pad's words; `why` is the ducking reason, asked for only when beds are ducked. */
export function padWords(key: string, cart: CatalogueCart | null, status: PadStatus, carts: StudioCarts, why: () => string): PadWords {
  if (cart === null) return { line: 'No cart here yet. Upload one to fill this slot.', time: null, ducked: null, spoken: `${key}, empty slot` };
  const base = [key, cart.label, MODE_WORDS[cart.mode], cartTime(cart.duration_ms)].join(', ');
  const bed = status.entry !== null && status.entry.ends_ms === null;
  switch (status.state) {
    case 'empty':
    case 'missing':
      return { line: 'Re-link it in the library. The key does nothing.', time: null, ducked: null, spoken: `${base}, file missing, the key does nothing` };
    case 'idle': {
      const ramp = cart.ramp_ms > 0 ? `ramp ${secondsUp(cart.ramp_ms)} s to the vocal` : '';
      return { line: ramp, time: cartTime(cart.duration_ms), ducked: null, spoken: base };
    }
    case 'cued':
      return { line: 'in your headphones', time: soundingTime(status), ducked: null, spoken: `${base}, cued, in your headphones` };
    case 'stopping':
      return { line: 'fading', time: soundingTime(status), ducked: null, spoken: `${base}, fading out` };
    case 'playing':
    case 'ending': {
      if (bed) {
        const ducked = carts.ducked ? `ducked −12 dB · ${why()}` : null;
        return { line: 'loop · playing', time: soundingTime(status), ducked, spoken: `${base}, looping${carts.ducked ? ', ducked' : ''}` };
      }
      const left = cartTime(status.leftMs ?? 0);
      return { line: status.state, time: soundingTime(status), ducked: null, spoken: `${base}, playing, ${left} left` };
    }
  }
}
