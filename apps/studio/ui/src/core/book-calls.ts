// The native commands that read and change the station book. Each answers
// the whole book as it stands afterwards, or rejects with a sentence.

import { invoke } from './bridge';
import type { Listed } from './station-records';

/** What the interface last saw of the current station, noted in the book. */
export interface StationNote {
  name: string | null;
  who: string | null;
  version: string | null;
}

export function listStations(): Promise<Listed> {
  return invoke<Listed>('stations_list');
}

export function switchStation(id: string): Promise<Listed> {
  return invoke<Listed>('stations_switch', { id });
}

export function renameStation(id: string, label: string): Promise<Listed> {
  return invoke<Listed>('stations_rename', { id, label });
}

/** Signs this computer out of a station but keeps it in the book. */
export function signOutOfStation(id: string): Promise<Listed> {
  return invoke<Listed>('stations_sign_out', { id });
}

/** Signs this computer out of a station and takes it out of the book. */
export function removeStation(id: string): Promise<Listed> {
  return invoke<Listed>('stations_remove', { id });
}

export function noteStation(id: string, note: StationNote): Promise<Listed> {
  return invoke<Listed>('stations_note', { id, ...note });
}
