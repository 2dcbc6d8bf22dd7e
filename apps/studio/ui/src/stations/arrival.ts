// What the window notes in the book once it is on its station, and the note
// that says where it has arrived after a switch.

import { noteStation } from '../core/book-calls';
import { readStored, removeStored, storageKeys } from '../core/browser-storage';
import { currentStation } from '../core/current-station.svelte';
import { inApp } from '../core/in-app';
import { registerReset } from '../core/leaving';
import { notes } from '../core/notes.svelte';
import { session } from '../core/session.svelte';
import { studio } from '../core/studio.svelte';
import { accountName } from './account-name';
import { longVersionNote } from './station-display';
import { refreshStations, stations } from './stations.svelte';

const ARRIVAL_NOTE_MS = 8000;
const NOTE_LIMIT = 120;

/**
 * A noted text as the book keeps it: trimmed, cut to 120 Unicode scalar
 * values, and nothing when empty, since the book never clears a field.
 */
export function asKept(text: string | null | undefined): string | null {
  if (typeof text !== 'string') return null;
  const kept = Array.from(text.trim()).slice(0, NOTE_LIMIT).join('');
  return kept === '' ? null : kept;
}

interface Arrived {
  from: string | null;
  leftLive: boolean;
}

/** Reads and removes the record a switch left; a malformed one counts as none. */
export function takeArrived(): Arrived | null {
  const stored = readStored(storageKeys.arrived);
  if (stored === null) return null;
  removeStored(storageKeys.arrived);
  try {
    const value = JSON.parse(stored) as Partial<Arrived> | null;
    if (typeof value !== 'object' || value === null) return null;
    const from = typeof value.from === 'string' ? value.from : null;
    return { from, leftLive: value.leftLive === true };
  } catch {
    return null;
  }
}

function whoNoted(): string | null {
  if (!session.loaded || !session.me) return null;
  if (session.me.kind === 'station') return 'the station key';
  const { name, role } = accountName(session.me);
  return `${name}, ${role}`;
}

// The last name sent, so that a name the book already has, or one on its way
// there, is never sent again on the next snapshot.
let lastNamed: string | null = null;
let noted = false;

/** The note of what was seen, sent once the session and version are known. */
export async function noteArrival(): Promise<void> {
  const id = currentStation.record?.id;
  if (!inApp() || !id) return;
  const name = asKept(studio.view?.station);
  try {
    stations.list = await noteStation(id, { name, who: whoNoted(), version: studio.stationVersion });
    lastNamed = name;
  } catch {
    await refreshStations();
  }
  noted = true;
  const arrived = takeArrived();
  if (!arrived) return;
  const sentences: string[] = [];
  const me = session.me;
  if (me?.kind === 'station') sentences.push('Signed in with the station key.');
  else if (me) sentences.push(`Signed in as ${accountName(me).name}, ${accountName(me).role}.`);
  if (arrived.from && arrived.leftLive) sentences.push(`${arrived.from} carries on without this window.`);
  const version = longVersionNote(stations.list?.app_version ?? '', studio.stationVersion);
  if (version) sentences.push(version);
  notes.showNote('good', `You are on ${stations.windowName}`, sentences.join(' '), ARRIVAL_NOTE_MS);
}

/**
 * Notes a new station name from the studio view. Only a name the book would
 * really change to is sent: one it keeps differently (spaces, length) or an
 * empty one would otherwise be sent again with every snapshot.
 */
export async function noteSeenName(seen: string | undefined): Promise<void> {
  const id = currentStation.record?.id;
  if (!noted || !id || !inApp()) return;
  const name = asKept(seen);
  if (name === null || name === lastNamed) return;
  const entry = stations.current;
  if (entry && entry.id === id && entry.name === name) {
    lastNamed = name;
    return;
  }
  lastNamed = name;
  try {
    stations.list = await noteStation(id, { name, who: null, version: null });
  } catch {
    // Ignored: the name is noted again when the window next starts.
  }
}

registerReset('station notes', () => {
  lastNamed = null;
  noted = false;
});
