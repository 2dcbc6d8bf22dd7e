// Leaving this window's station from the station manager: a switch, or a
// sign-out or removal of the current station, asked first when the desk is
// live. The leave itself runs the phases every way of leaving shares.

import { removeStation, signOutOfStation, switchStation } from '../core/book-calls';
import { removeStored, storageKeys, writeStored } from '../core/browser-storage';
import { leaveStation } from '../core/leaving';
import { studio } from '../core/studio.svelte';
import { prepare } from '../core/window-mode.svelte';
import { leaveWords } from './leave-question';
import { displayName } from './station-display';
import { stations, type LeaveKind } from './stations.svelte';

function failureText(failure: unknown): string {
  if (typeof failure === 'string' && failure !== '') return failure;
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return 'Something went wrong. Try again.';
}

/** Runs a leave; `leftLive` is set when the user confirmed leaving a live desk. */
export async function runLeave(kind: LeaveKind, id: string, leftLive: boolean): Promise<void> {
  if (stations.busy) return;
  stations.busy = true;
  const from = stations.currentKept ? stations.windowName : null;
  await leaveStation({
    way: kind,
    changeBook: () => {
      removeStored(storageKeys.prepareSettled);
      if (kind !== 'switch') {
        removeStored(storageKeys.arrived);
        return kind === 'remove' ? removeStation(id) : signOutOfStation(id);
      }
      writeStored(storageKeys.arrived, JSON.stringify({ from, leftLive }));
      return switchStation(id);
    },
  });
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
