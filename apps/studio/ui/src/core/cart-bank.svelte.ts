// The cart bank this window shows, remembered for each station in browser
// storage.

import { registerReset } from '../core/leaving';
import { readCartBank, writeCartBank, type CartBank } from '../core/preferences';

class CartBankState {
  bank = $state<CartBank>(1);

  /** Shows bank n and remembers it for this station. */
  choose(n: CartBank): void {
    this.bank = n;
    writeCartBank(n);
  }

  restore(): void {
    this.bank = readCartBank();
  }

  reset(): void {
    this.bank = 1;
  }
}

export const cartBank = new CartBankState();

registerReset('carts', () => cartBank.reset());
