// The user's preferences as kept in browser storage, read with their
// defaults so that a missing, foreign or unreadable value never shows.

import { readStored, storageKeys, writeStored } from './browser-storage';
import { isTheme, type Theme } from './theme';

export type CartBank = 1 | 2 | 3 | 4 | 5;

const ZOOM_MIN = 0.7;
const ZOOM_MAX = 2;

/** The saved theme; anything other than a known theme reads as dark. */
export function readTheme(): Theme {
  const saved = readStored(storageKeys.theme);
  return isTheme(saved) ? saved : 'dark';
}

/** The saved zoom level; anything but a number from 0.7 to 2 reads as 1. */
export function readZoom(): number {
  const saved = readStored(storageKeys.zoom)?.trim() ?? '';
  const level = saved === '' ? NaN : Number(saved);
  return level >= ZOOM_MIN && level <= ZOOM_MAX ? level : 1;
}

/** This station's last cart bank; anything but "1" to "5" reads as 1. */
export function readCartBank(): CartBank {
  const saved = readStored(storageKeys.cartBank);
  return saved !== null && /^[1-5]$/.test(saved) ? (Number(saved) as CartBank) : 1;
}

export function writeCartBank(bank: CartBank): void {
  writeStored(storageKeys.cartBank, String(bank));
}
