// Every browser storage key the interface uses, and the only code that reads
// or writes them. Storage can be switched off or full; neither may break the
// interface, so every failure here reads as "nothing stored".

import { currentStation } from './current-station.svelte';

type Store = 'local' | 'session';

/** One key: its name, its store, and whether each station keeps its own value. */
export interface StorageKey {
  readonly name: string;
  readonly store: Store;
  readonly perStation: boolean;
}

function key(name: string, store: Store, perStation = false): StorageKey {
  return { name, store, perStation };
}

export const storageKeys = {
  /** Browser only: JSON `{ token, address }`, the page's `token` and the station it is for. */
  token: key('tarnwell.token', 'session'),
  /** The account whose Live or Preparing question this tab has settled. */
  prepareSettled: key('tarnwell.prepare.settled', 'session'),
  /** Written by an older interface; read once at start-up, then removed. */
  legacyStation: key('tarnwell.station', 'local'),
  /** JSON `{ from, leftLive }` carried across the reload of a station switch. */
  arrived: key('tarnwell.arrived', 'session'),
  /** The last chosen cart bank, "1" to "5". */
  cartBank: key('tarnwell.cart-bank', 'local', true),
  /** The free text the retention settings screen remembers. */
  settingsName: key('tarnwell.settings.name', 'local', true),
  /** "1" once that account has skipped the show setup wizard. */
  setupSkipped: (accountId: string) => key(`tarnwell.setup.skipped.${accountId}`, 'local'),
  /** "full" or "list"; the account id, or "station" for the station key. */
  ruleMode: (account: string) => key(`tarnwell.rule.mode.${account}`, 'local'),
  /** JSON list of station addresses already told that their key is kept in a file. */
  keptInFileTold: key('tarnwell.keptInFileTold', 'local'),
  /** JSON list of station addresses already told about private networks. */
  tailscaleNoteSeen: key('tarnwell.tailscaleNoteSeen', 'local'),
  /** "dark", "light" or "night". */
  theme: key('tarnwell.theme', 'local'),
  /** The user's zoom level, 0.7 to 2. */
  zoom: key('tarnwell.zoom', 'local'),
} as const;

// Values stored before keys were scoped to a station belong to the first
// station of the book, which always has this id.
const FIRST_STATION_ID = 's1';

function storage(store: Store): Storage {
  return store === 'local' ? localStorage : sessionStorage;
}

function currentId(): string | null {
  return currentStation.record?.id ?? null;
}

/** The name a value is written under: scoped to the current station if any. */
function nameFor(key: StorageKey): string {
  const id = key.perStation ? currentId() : null;
  return id === null ? key.name : `${key.name}@${id}`;
}

/** The stored value, or null when there is none or storage fails. */
export function readStored(key: StorageKey): string | null {
  try {
    const store = storage(key.store);
    const value = store.getItem(nameFor(key));
    if (value === null && key.perStation && currentId() === FIRST_STATION_ID) {
      return store.getItem(key.name);
    }
    return value;
  } catch {
    return null;
  }
}

/** Stores a value; a storage failure leaves it unstored. */
export function writeStored(key: StorageKey, value: string): void {
  try {
    storage(key.store).setItem(nameFor(key), value);
  } catch {
    // Ignored: the value lives on in the page until it reloads.
  }
}

/** Removes a value; a storage failure leaves it in place. */
export function removeStored(key: StorageKey): void {
  try {
    storage(key.store).removeItem(nameFor(key));
  } catch {
    // Ignored: there is nothing better to do with storage that refuses.
  }
}
