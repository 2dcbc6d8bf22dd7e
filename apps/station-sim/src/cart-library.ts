// The station's cart library as the catalogue lists it: banks of carts, each
// cart with its sound file, or none when the file has gone missing.

export interface Bank {
  number: number;
  show: string | null;
  name: string;
  colour_slot: number;
}

export interface Cart {
  id: string;
  bank: number;
  slot: number;
  show: string | null;
  label: string;
  mode: 'one_shot' | 'bed' | 'sweeper';
  duration_ms: number;
  file: string | null;
  detail: string;
  ramp_ms: number;
}

// Every cart plays at this loudness; the desk normalises them when loaded.
export const cartLoudness = -16;

// The station's carts: its own banks and the banks of its shows.
export class CartLibrary {
  constructor(
    readonly banks: Bank[],
    public carts: Cart[],
  ) {}

  // Puts a cart in the library in place of the one with its id, or takes it
  // out when null.
  put(id: string, cart: Cart | null): void {
    const rest = this.carts.filter((c) => c.id !== id);
    this.carts = cart === null ? rest : [...rest, cart];
  }

  find(id: string): Cart | undefined {
    return this.carts.find((c) => c.id === id);
  }

  missing(): string[] {
    return this.carts.filter((c) => c.file === null).map((c) => c.id);
  }

  // The catalogue for one show holds the station's banks and that show's own;
  // without a show it holds the station's alone.
  catalogue(show: string | null, version: number): Record<string, unknown> {
    const owned = (owner: string | null) => owner === null || (show !== null && owner === show);
    return {
      version,
      show,
      loudness_lufs: cartLoudness,
      banks: this.banks.filter((b) => owned(b.show)),
      carts: this.carts
        .filter((c) => owned(c.show))
        .map((c) => {
          const entry: Record<string, unknown> = {
            id: c.id,
            bank: c.bank,
            slot: c.slot,
            show: c.show,
            label: c.label,
            mode: c.mode,
            duration_ms: c.duration_ms,
            missing: c.file === null,
            detail: c.detail,
            ramp_ms: c.ramp_ms,
          };
          if (c.file !== null) entry.file = c.file;
          return entry;
        }),
    };
  }
}
