// The words of the cart wall around its pads: the bank buttons and their
// group, the loudness line and the list of what is sounding.

import type { StudioCarts } from '../core/studio-carts';
import { SLOTS, type Catalogue, type CatalogueBank } from '../core/cart-catalogue';
import { bankColour, entryStatus, PAD_KEYS, resolveBank, type ResolvedBank } from '../core/cart-pads';
import { soundingTime } from './pad-words';

export interface BankButton {
  number: number;
  name: string;
  owner: 'station' | 'show' | null;
  /** "{count}/24", or "not made". */
  count: string;
  title: string;
  colour: string;
}

export function bankButton(resolved: ResolvedBank, showName: string | null): BankButton {
  const { number, bank, replaces } = resolved;
  if (bank === null) {
    return { number, name: `Bank ${number}`, owner: null, count: 'not made', title: `Bank ${number} has not been made`, colour: bankColour(null) };
  }
  const filled = resolved.pads.filter((cart) => cart !== null).length;
  let title = bank.show === null ? 'The station’s bank, shared by every show' : `${showName ?? 'The show'}’s own bank`;
  if (replaces !== null) title += `: in its windows it takes the place of the station’s bank ${number}, ${replaces.name || `Bank ${number}`}`;
  return {
    number,
    name: bank.name || `Bank ${number}`,
    owner: bank.show === null ? 'station' : 'show',
    count: `${filled}/${SLOTS}`,
    title,
    colour: bankColour(bank),
  };
}

/** The label of the group of bank buttons. */
export function banksLabel(hasShow: boolean, showName: string | null): string {
  return hasShow ? `Cart banks: the station’s, and ${showName ?? 'The show'}’s own` : 'Cart banks: the station’s';
}

/** The catalogue's loudness: "−16.0 LUFS", or "…" until a catalogue is loaded. */
export function loudness(catalogue: Catalogue | null): string {
  const lufs = catalogue?.loudness_lufs ?? null;
  if (lufs === null) return '…';
  return `${lufs.toFixed(1).replace('-', '−')} LUFS`;
}

export interface SoundingItem {
  /** The entry's place in the list, for a stable key. */
  index: number;
  label: string;
  key: string;
  time: string;
  word: string;
  colour: string;
}

/**
 * What sounds, oldest first. A cart in the current bank shows its key
 * letter; one in another bank shows the bank's key with it.
 */
export function soundingItems(catalogue: Catalogue | null, carts: StudioCarts, currentBank: number, now: number): SoundingItem[] {
  return carts.sounding.map((entry, index) => {
    const cart = catalogue?.carts.find((c) => c.id === entry.cart) ?? null;
    const bank = cart === null ? null : resolveBank(catalogue, cart.bank).bank;
    const own = cart !== null && bank !== null && bank.show === cart.show;
    const letter = cart === null ? '' : (PAD_KEYS[cart.slot - 1] ?? '');
    const key = !own ? '' : cart.bank === currentBank ? letter : `⌃F${cart.bank} ${letter}`;
    const status = entryStatus(entry, now);
    const bed = entry.ends_ms === null;
    const word = entry.stopping ? 'fading' : entry.cue ? 'cue · headphones' : bed ? (carts.ducked ? 'loop · ducked' : 'loop') : status.state;
    return {
      index,
      label: cart?.label || entry.label || 'A cart',
      key,
      time: soundingTime(status) ?? '',
      word,
      colour: bankColour(own ? bank : null),
    };
  });
}

/** "Sounding: …" with the labels, or "Nothing sounding". */
export function soundingHeading(items: readonly SoundingItem[]): string {
  return items.length === 0 ? 'Nothing sounding' : `Sounding: ${items.map((i) => i.label).join(', ')}`;
}
