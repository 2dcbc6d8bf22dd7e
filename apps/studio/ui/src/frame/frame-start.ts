// What the window frame starts when it mounts on a station: the session and
// what depends on it, the station's version and time zone, the studio event
// stream, the studio's keys with the carts' actions, the cart catalogue
// following the wanted show, the release of held keys, the leave as the
// window closes, the update check in the app, and the tick.

import { CART_ACTIONS, escapeOnCarts, performCartAction } from '../carts/cart-performers';
import { cartBank } from '../core/cart-bank.svelte';
import { carts } from '../core/carts.svelte';
import { applySnapshot } from '../core/apply-snapshot';
import { answerWindowClosing } from '../core/bridge-core';
import { stationHost } from '../core/control-address';
import { currentStation } from '../core/current-station.svelte';
import { inApp } from '../core/in-app';
import { layOutAhead } from '../core/lay-out-ahead';
import { leaveStation, registerTeardown, releaseHeldKeys, setSignInEndedHandler } from '../core/leaving';
import { loadSession, session, signInEndedHere } from '../core/session.svelte';
import { showsList } from '../core/shows-list.svelte';
import type { Snapshot } from '../core/snapshot';
import { jsonRequest } from '../core/station-client';
import { startStudioEvents, type LinkState } from '../core/studio-events';
import { studio } from '../core/studio.svelte';
import { unreachableSentence } from '../core/unreachable';
import { startDeskKeys } from '../desk/desk-keys.svelte';
import { desk, performers } from '../desk/desk-state.svelte';
import type { DeskAction } from '../desk/actions';
import { performScreenerAction, SCREENER_ACTIONS, type ScreenerAction } from '../screener/screener-performers';
import { startScreener } from '../screener/screener-state.svelte';
import { checkAfterStart } from '../settings/update-state.svelte';
import { noteArrival } from '../stations/arrival';
import { openManager } from '../stations/stations.svelte';
import { setPerformer } from '../core/perform';
import { readSetup } from './setup-nag';
import { readStationVersion, rereadVersionWhenLive } from './station-version';
import { startTick } from './tick';

function reportLink(state: LinkState, why: string): void {
  const wasLive = studio.link === 'live';
  studio.link = state;
  const said = unreachableSentence(why, stationHost());
  studio.linkWhy = said ?? why;
  studio.linkDetail = said === null ? '' : why;
  if (state === 'live' && !wasLive) rereadVersionWhenLive();
}

// The session decides what else is read: the shows for a member of staff,
// the setup for whoever may finish it.
async function loadAccount(): Promise<void> {
  await loadSession();
  if (inApp() && currentStation.record) void readStationVersion().then(noteArrival);
  const me = session.me;
  if (me?.kind === 'staff') await showsList.load();
  if (me && (me.kind === 'station' || me.role === 'admin')) await readSetup();
}

async function readZone(): Promise<void> {
  try {
    const answer = await jsonRequest<{ zone?: unknown }>('GET', '/api/v1/playout/zone');
    if (typeof answer?.zone === 'string') studio.zone = answer.zone;
  } catch {
    // Times then show on this computer's clock face until the zone is known.
  }
}

/** Starts the frame's work; returns the function that stops all of it. */
export function startFrame(): () => void {
  cartBank.restore();
  setSignInEndedHandler(signInEndedHere);
  void loadAccount();
  if (!inApp()) void readStationVersion();
  void readZone();

  const stopEvents = startStudioEvents((snapshot) => {
    applySnapshot(snapshot as Snapshot);
    layOutAhead();
  }, reportLink);
  const unregisterEvents = registerTeardown('studio events', stopEvents);
  // A key released while the window is hidden or has lost the focus never
  // reaches the page, so held keys are let go as soon as that happens.
  const hidden = () => {
    if (document.hidden) releaseHeldKeys();
  };
  document.addEventListener('visibilitychange', hidden);
  addEventListener('blur', releaseHeldKeys);
  // A window that closes leaves its station too. The app asks before it
  // closes and waits for the leave; a browser tab only tells the page as it
  // goes. A page only put aside, to be shown again, keeps its links.
  answerWindowClosing(() => leaveStation({ way: 'closing' }));
  const closing = (event: PageTransitionEvent) => {
    if (!event.persisted) void leaveStation({ way: 'closing' });
  };
  addEventListener('pagehide', closing);
  const stopKeys = startDeskKeys();
  // The studio's key for the station manager belongs to the desk's key map,
  // but the manager is the stations' own.
  performers.stations = openManager;
  // The screener's keys and buttons act on the Screener tab's queue; its
  // buttons reach the dispatcher as its keys do.
  for (const type of SCREENER_ACTIONS) performers[type] = (action) => performScreenerAction(action as ScreenerAction);
  setPerformer((action) => desk.perform(action as DeskAction));
  const stopScreener = startScreener();
  // So are the carts' keys: F1–F6 fire and ⌃F1–⌃F5 choose a bank from any tab.
  for (const type of CART_ACTIONS) performers[type] = performCartAction;
  performers.escape = escapeOnCarts;
  const stopCarts = carts.follow();
  const stopUpdateCheck = checkAfterStart();
  const stopTick = startTick();

  return () => {
    stopTick();
    stopUpdateCheck();
    stopCarts();
    delete performers.escape;
    for (const type of CART_ACTIONS) delete performers[type];
    stopScreener();
    setPerformer(() => undefined);
    for (const type of SCREENER_ACTIONS) delete performers[type];
    delete performers.stations;
    stopKeys();
    removeEventListener('pagehide', closing);
    answerWindowClosing(null);
    removeEventListener('blur', releaseHeldKeys);
    document.removeEventListener('visibilitychange', hidden);
    unregisterEvents();
    stopEvents();
    setSignInEndedHandler(null);
  };
}
