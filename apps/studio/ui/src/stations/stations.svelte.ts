// StationsState: the station manager's store. The native core owns the book;
// this is the window's last copy of it and the manager's own state.

import { listStations } from '../core/book-calls';
import { currentStation } from '../core/current-station.svelte';
import { inApp } from '../core/in-app';
import type { Listed, Station } from '../core/station-records';
import { studio } from '../core/studio.svelte';
import { addressWithoutScheme, displayName } from './station-display';

export type LeaveKind = 'switch' | 'sign-out' | 'remove';

/** A leave question waiting for its answer: the action and its words. */
export interface LeaveAsk {
  kind: LeaveKind;
  id: string;
  heading: string;
  lead: string;
  lines: string[];
  /** Whether the question told of a live desk, so leaving it is noted on arrival. */
  live: boolean;
}

class StationsState {
  list = $state.raw<Listed | null>(null);
  open = $state(false);
  manage = $state<string | null>(null);
  removing = $state<string | null>(null);
  ask = $state.raw<LeaveAsk | null>(null);
  busy = $state(false);
  problem = $state('');

  /** This window's entry of the book, or null. */
  readonly current: Station | null = $derived(
    this.list?.stations.find((station) => station.id === this.list?.current) ?? null,
  );

  /** Whether this window's station has a sign-in kept on this computer. */
  get currentKept(): boolean {
    if (this.current) return this.current.kept !== null;
    return currentStation.record !== null;
  }

  /** The stations of the book other than this window's. */
  readonly others: Station[] = $derived(this.list?.stations.filter((station) => station.id !== this.list?.current) ?? []);

  /** The display name of this window's station, used in headings. */
  readonly windowName: string = $derived(
    this.current?.label ||
      studio.view?.station ||
      (this.current ? displayName(this.current) : '') ||
      // Before the book is read, the current station's record still says where the window is.
      (currentStation.record ? addressWithoutScheme(currentStation.record.url) : '') ||
      'Tarnwell',
  );

  entry(id: string): Station | null {
    return this.list?.stations.find((station) => station.id === id) ?? null;
  }
}

export const stations = new StationsState();

/** Reads the book again; a failure keeps the list the window had. */
export async function refreshStations(): Promise<void> {
  try {
    stations.list = await listStations();
  } catch {
    // Ignored: the last list still stands and the next refresh may succeed.
  }
}

/**
 * Opens the manager on its list, with nothing of an earlier visit left. The
 * station button and the key map's `stations` action come here; a browser
 * has no station book, so there it does nothing.
 */
export function openManager(): void {
  if (!inApp()) return;
  stations.ask = null;
  stations.manage = null;
  stations.removing = null;
  stations.problem = '';
  stations.open = true;
  void refreshStations();
}

/** Closes the manager; a pending question or open manage area goes with it. */
export function closeManager(): void {
  stations.open = false;
  stations.ask = null;
  stations.manage = null;
  stations.removing = null;
}
