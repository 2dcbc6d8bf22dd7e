// Leaving this window's station: a switch, or a sign-out or removal of the
// current station. Every live link is cut and every request refused before
// the book command is sent, and the page always reloads afterwards, so that
// nothing of the old station reaches the new one.

import { removeStation, signOutOfStation, switchStation } from '../core/book-calls';
import { setChangingStation } from '../core/changing-station';
import { removeStored, storageKeys, writeStored } from '../core/browser-storage';
import { releaseHeldKeys } from '../core/held-keys';
import { runResets } from '../core/reset-registry';
import { studio } from '../core/studio.svelte';
import { runTeardowns } from '../core/teardown-registry';
import { prepare } from '../core/window-mode.svelte';
import { leaveWords } from './leave-question';
import { reloadPage } from './reload';
import { displayName } from './station-display';
import { stations, type LeaveKind } from './stations.svelte';

function failureText(failure: unknown): string {
  if (typeof failure === 'string' && failure !== '') return failure;
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return 'Something went wrong. Try again.';
}

// How long a leave waits for the talk-offs of held keys. The switch stops
// every relayed request still in flight, so a talk-off must be answered
// before it; but a station that never answers must not keep the window from
// leaving it.
export const RELEASE_WAIT_MS = 5000;

function releaseBeforeLeaving(): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, RELEASE_WAIT_MS);
  });
  return Promise.race([releaseHeldKeys(), limit]).finally(() => clearTimeout(timer));
}

/** Runs a leave; `leftLive` is set when the user confirmed leaving a live desk. */
export async function runLeave(kind: LeaveKind, id: string, leftLive: boolean): Promise<void> {
  if (stations.busy) return;
  stations.busy = true;
  const from = stations.currentKept ? stations.windowName : null;
  await releaseBeforeLeaving();
  runTeardowns();
  setChangingStation();
  runResets();
  removeStored(storageKeys.prepareSettled);
  if (kind === 'switch') writeStored(storageKeys.arrived, JSON.stringify({ from, leftLive }));
  else removeStored(storageKeys.arrived);
  try {
    if (kind === 'switch') await switchStation(id);
    else if (kind === 'remove') await removeStation(id);
    else await signOutOfStation(id);
  } catch {
    // Ignored: the reload starts the window afresh from whatever the book holds.
  }
  reloadPage();
}

/** Starts a switch, sign-out or removal of an entry of the book. */
export async function startLeave(kind: LeaveKind, id: string): Promise<void> {
  if (stations.busy) return;
  stations.problem = '';
  const currentId = stations.list?.current ?? null;
  if (kind === 'switch' && id === currentId) return;
  if (kind !== 'switch' && id !== currentId) {
    try {
      stations.list = kind === 'remove' ? await removeStation(id) : await signOutOfStation(id);
      stations.removing = null;
      if (kind === 'remove') stations.manage = null;
    } catch (failure) {
      stations.problem = failureText(failure);
    }
    return;
  }
  const words = stations.currentKept
    ? leaveWords({ view: studio.view, link: studio.link, preparing: prepare.mode === 'preparing', station: stations.windowName })
    : null;
  if (words) {
    stations.ask = { kind, id, ...words };
    stations.open = true;
    return;
  }
  await runLeave(kind, id, false);
}

/** Answers a pending leave question with "leave". */
export async function confirmLeave(): Promise<void> {
  const ask = stations.ask;
  if (!ask) return;
  await runLeave(ask.kind, ask.id, ask.live);
}

/** The primary button of a leave question. */
export function leaveButton(kind: LeaveKind, id: string): string {
  if (kind === 'switch') {
    const target = stations.entry(id);
    return `Switch to ${target ? displayName(target) : 'the other station'}`;
  }
  return kind === 'remove' ? `Remove ${stations.windowName}` : `Sign out of ${stations.windowName}`;
}
