// The native commands that connect this computer to a station. Those that
// change which station the window is on also update the interface's copy of
// the current station, so that no caller can forget to.

import { invoke } from './bridge';
import { removeStored, storageKeys } from './browser-storage';
import { currentStation } from './current-station.svelte';
import { inApp } from './in-app';
import type { SignedIn, StationInfo } from './station-records';

// A new station makes this tab's Live or Preparing answer stale, so it is
// asked again.
function arrive(record: StationInfo): void {
  if (record.current === false) return;
  currentStation.set(record);
  removeStored(storageKeys.prepareSettled);
}

/** The current station's record, or null when there is none. */
export function stationInfo(): Promise<StationInfo | null> {
  return invoke<StationInfo | null>('station_info');
}

/** Tries a key on a station; resolves with the HTTP status it answered. */
export function checkStation(url: string, key: string): Promise<number> {
  return invoke<number>('station_check', { url, key });
}

/** Keeps a station key; the station becomes current unless the core says not. */
export async function saveStation(url: string, key: string): Promise<StationInfo> {
  const record = await invoke<StationInfo>('station_save', { url, key });
  arrive(record);
  return record;
}

/**
 * The address of this window's station when no sign-in is kept for it, to
 * start the sign-in screen with. A browser has no book, and any failure
 * counts as no address.
 */
export async function lastStation(): Promise<string | null> {
  if (!inApp()) return null;
  try {
    return await invoke<string | null>('station_last');
  } catch {
    return null;
  }
}

export async function signIn(url: string, username: string, password: string): Promise<SignedIn> {
  const signedIn = await invoke<SignedIn>('station_sign_in', { url, username, password });
  arrive(signedIn.station);
  return signedIn;
}

/** Asks the station to e-mail a one-time code. */
export async function askCode(url: string, username: string, email: string): Promise<void> {
  await invoke('station_code_ask', { url, username, email });
}

export async function finishCode(url: string, username: string, email: string, code: string): Promise<SignedIn> {
  const signedIn = await invoke<SignedIn>('station_code_finish', { url, username, email, code });
  arrive(signedIn.station);
  return signedIn;
}

/** Signs this window out of its station, which stays in the book. */
export async function signOut(): Promise<void> {
  await invoke('station_sign_out');
  currentStation.set(null);
  removeStored(storageKeys.prepareSettled);
}
