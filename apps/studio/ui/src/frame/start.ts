// How the interface starts: the saved theme first, so nothing is ever drawn
// in the wrong colours; a browser's token out of the address bar; then, in the
// app, the current station; then the root.

import { mount } from 'svelte';
import { takeTokenFromAddress } from '../core/access-token';
import { loadBridge } from '../core/bridge';
import { currentStation } from '../core/current-station.svelte';
import { inApp } from '../core/in-app';
import { migrateLegacyStation } from '../core/legacy-station';
import { readTheme } from '../core/preferences';
import { stationInfo } from '../core/station-calls';
import { applyTheme } from '../core/theme';
import Root from './Root.svelte';

/**
 * Finds out which station this window is on. A browser has no book, so it
 * has no current station. Nothing here fails: without an answer the window
 * starts with no current station.
 */
export async function prepareStation(): Promise<void> {
  if (!inApp()) return;
  try {
    await loadBridge();
  } catch {
    // Without the bridge the old record cannot be handed over, so it stays
    // for the next start rather than being removed unread.
    return;
  }
  await migrateLegacyStation();
  currentStation.set(await stationInfo().catch(() => null));
}

/** Starts the interface in the page's `#app` element. */
export async function start(): Promise<void> {
  applyTheme(readTheme());
  takeTokenFromAddress();
  await prepareStation();
  const target = document.getElementById('app');
  if (!target) throw new Error('The page has no element with the id "app".');
  mount(Root, { target });
}
