// The window's one keyboard handler for the studio. Every keydown and keyup
// of the document goes through the key map by its physical key, and the
// action it gives goes straight to the desk's performer, in the same event,
// so that a press reaches the station without waiting on anything.

import { untrack } from 'svelte';
import { setHeldKeysRelease } from '../core/leaving';
import { nav } from '../core/navigation.svelte';
import { session } from '../core/session.svelte';
import type { DeskAction } from './actions';
import { desk } from './desk-state.svelte';
import { releasesHeldKeys } from './held-release';
import { keyPressOf, type KeyResult } from './key-map';
import { inTextField } from './typing';

// Dialogs that keep the desk's keys out unless ctrl or meta is down, so that
// typing in them never reaches the air.
const KEY_SHY_PANELS = [
  'studio.account',
  'studio.session-ended',
  'studio.show-setup',
  'desk.invite',
  'desk.end-show',
].map((name) => `[data-panel="${name}"]`);

const MODAL = '[role="dialog"], [role="alertdialog"], [aria-modal="true"]';

function commandKey(event: KeyboardEvent): boolean {
  return event.ctrlKey || event.metaKey;
}

/** ⌃T, the held talk to the screener, reaches the desk even over a dialog. */
function talkSeatKey(event: KeyboardEvent): boolean {
  return commandKey(event) && event.code === 'KeyT' && !event.shiftKey && !event.altKey;
}

function fromInside(event: KeyboardEvent, selectors: readonly string[]): boolean {
  const target = event.target;
  return target instanceof Element && selectors.some((selector) => target.closest(selector) !== null);
}

/** Whether the frame leaves this keydown alone before the key map sees it. */
export function ignoredKey(event: KeyboardEvent): boolean {
  if (nav.addingStation) return true;
  if (event.key === 'Escape' && event.defaultPrevented) return true;
  if (document.querySelector(MODAL) !== null && !talkSeatKey(event)) return true;
  if (nav.settings && !commandKey(event)) return true;
  return !commandKey(event) && fromInside(event, KEY_SHY_PANELS);
}

const CONTROLS = 'button, a[href], input, select, textarea, [role="option"], [role="button"], [contenteditable]';

/**
 * Keys whose meaning belongs to the control under the focus: Enter on a
 * button is a click, not the cart wall's Enter.
 */
function leftToTheBrowser(action: DeskAction): boolean {
  const focus = document.activeElement;
  const onBody = focus === null || focus === document.body;
  switch (action.type) {
    case 'cart-enter':
      return !onBody && focus?.closest('[data-cart-slot]') === null;
    case 'mod-release':
      return !onBody && focus?.closest(CONTROLS) !== null && focus?.closest('[data-panel="screener.needs"]') === null;
    case 'sor-send':
      return focus instanceof HTMLButtonElement;
    default:
      return false;
  }
}

export function onKeyDown(event: KeyboardEvent): void {
  if (ignoredKey(event)) return;
  const context = { tab: nav.tab, inTextField: inTextField(document.activeElement, nav.settings), dialog: null };
  const result: KeyResult = desk.keys.down(keyPressOf(event), context, Date.now());
  if (!result.handled) return;
  const action = result.action;
  if (action !== null && leftToTheBrowser(action)) return;
  event.preventDefault();
  if (action !== null) desk.perform(action);
}

export function onKeyUp(event: KeyboardEvent): void {
  const result = desk.keys.up({ code: event.code });
  if (!result.handled) return;
  event.preventDefault();
  if (result.action !== null) desk.perform(result.action);
}

/**
 * Starts the studio's keys for the window's life: the handlers, the release
 * of held keys that blur, hiding, a mode change and leaving the station
 * call, and the release when the station says this window now prepares.
 * Returns the stop function.
 */
export function startDeskKeys(): () => void {
  addEventListener('keydown', onKeyDown);
  addEventListener('keyup', onKeyUp);
  setHeldKeysRelease(() => desk.releaseAll());
  const stopWatch = $effect.root(() => {
    $effect(() => {
      // A preparing window must not go on talking on air: whatever was held
      // when the station switched it ends now.
      if (releasesHeldKeys(session.me)) untrack(() => void desk.releaseAll());
    });
  });
  return () => {
    stopWatch();
    setHeldKeysRelease(() => undefined);
    removeEventListener('keyup', onKeyUp);
    removeEventListener('keydown', onKeyDown);
  };
}
