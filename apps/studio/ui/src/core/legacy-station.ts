// An older interface kept one station, with its key, in local storage. The
// key now belongs in the station book of the native core, so the old record
// is handed over once and removed whatever it held.

import { readStored, removeStored, storageKeys } from './browser-storage';
import { saveStation } from './station-calls';

function parse(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function isLegacy(value: unknown): value is { url: string; token: string } {
  if (typeof value !== 'object' || value === null) return false;
  const { url, token } = value as Record<string, unknown>;
  return typeof url === 'string' && typeof token === 'string' && token !== '';
}

/** Moves an old stored station into the book; never fails. */
export async function migrateLegacyStation(): Promise<void> {
  const legacy = parse(readStored(storageKeys.legacyStation));
  if (isLegacy(legacy)) {
    // A key the book refuses is lost either way; start-up must go on.
    await saveStation(legacy.url, legacy.token).catch(() => undefined);
  }
  removeStored(storageKeys.legacyStation);
}
