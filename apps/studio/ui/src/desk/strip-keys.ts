// The left hand's block of 24 keys: four rows of six. On the Desk tab each
// column is a strip with its On, Cue, Talk and Mute keys; on the Carts tab
// the block is the cart wall. Keys are physical positions, so a keyboard
// whose layout moves the letters keeps the same block under the hand.

export type KeyRow = 'on' | 'cue' | 'talk' | 'mute';

export const KEY_ROWS: Readonly<Record<KeyRow, readonly string[]>> = {
  on: ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6'],
  cue: ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY'],
  talk: ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH'],
  mute: ['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN'],
};

const ROW_ORDER: readonly KeyRow[] = ['on', 'cue', 'talk', 'mute'];

export interface BlockKey {
  row: KeyRow;
  /** The column: the strip number, 1 to 6. */
  n: number;
  /** The cart slot the key plays on the Carts tab, 1 to 24. */
  cartSlot: number;
}

const BLOCK = new Map<string, BlockKey>();
ROW_ORDER.forEach((row, r) => {
  KEY_ROWS[row].forEach((code, i) => BLOCK.set(code, { row, n: i + 1, cartSlot: r * 6 + i + 1 }));
});

/** Where a key sits in the block, or null when it is not one of the 24. */
export function blockKey(code: string): BlockKey | null {
  return BLOCK.get(code) ?? null;
}

/** A key's label on screen: its code without "Digit" or "Key". */
export function keyLabel(code: string): string {
  return code.replace(/^(Digit|Key)/, '');
}

export interface StripKeyLabels {
  on: string;
  cue: string;
  talk: string;
  mute: string;
}

/** The labels of strip n's four keys. */
export function stripKeyLabels(n: number): StripKeyLabels {
  const label = (row: KeyRow) => keyLabel(KEY_ROWS[row][n - 1] ?? '');
  return { on: label('on'), cue: label('cue'), talk: label('talk'), mute: label('mute') };
}
