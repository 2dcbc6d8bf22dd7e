import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../core/book-calls', () => ({ noteStation: vi.fn(), listStations: vi.fn() }));

import * as book from '../core/book-calls';
import { currentStation } from '../core/current-station.svelte';
import { runResets } from '../core/leaving';
import { notes } from '../core/notes.svelte';
import { session } from '../core/session.svelte';
import type { Listed } from '../core/station-records';
import { studio } from '../core/studio.svelte';
import { asKept, noteArrival, noteSeenName } from './arrival';
import { stations } from './stations.svelte';

// The book as the native side keeps it: each noted name trimmed, cut to 120
// scalar values, and an empty one ignored.
let kept: string | null = null;
function bookNow(): Listed {
  return {
    app_version: '1.1.0',
    current: 's1',
    stations: [{ id: 's1', url: 'https://s1.example.org', label: null, name: kept, who: null, version: null, kept: 'file' }],
  };
}

beforeEach(async () => {
  vi.stubGlobal('location', new URL('tarnwell://studio.invalid/'));
  runResets();
  sessionStorage.clear();
  kept = 'North Radio';
  vi.mocked(book.noteStation).mockImplementation(async (_id, note) => {
    const name = asKept(note.name);
    if (name !== null) kept = name;
    return bookNow();
  });
  currentStation.set({ id: 's1', url: 'https://s1.example.org', kept: 'file', current: true });
  session.me = { kind: 'staff', role: 'presenter', account: { id: 'a1', name: 'Maya', username: 'maya' } };
  session.loaded = true;
  studio.stationVersion = '1.0.2';
  studio.view = { now_ms: 1, station: 'North Radio' };
  await noteArrival();
  vi.mocked(book.noteStation).mockClear();
});

describe('noting the station name as the studio view shows it', () => {
  it.each([
    ['the same name', 'North Radio', 0],
    ['the same name with spaces round it', '  North Radio  ', 0],
    ['an empty name', '   ', 0],
    ['no name', undefined, 0],
    ['a new name', 'North Radio FM', 1],
  ])('sends %s only on a real change, however many snapshots bring it', async (_case, seen, sent) => {
    for (let snapshot = 0; snapshot < 3; snapshot += 1) await noteSeenName(seen);
    expect(vi.mocked(book.noteStation).mock.calls.length).toBe(sent);
  });

  it('sends a name longer than the book keeps once, not with every snapshot', async () => {
    const long = 'N'.repeat(130);
    for (let snapshot = 0; snapshot < 3; snapshot += 1) await noteSeenName(long);
    expect(vi.mocked(book.noteStation).mock.calls).toEqual([['s1', { name: 'N'.repeat(120), who: null, version: null }]]);
  });

  it('cuts at Unicode scalar values, not UTF-16 units', () => {
    expect(asKept(`${'é'.repeat(119)}😀😀`)).toBe(`${'é'.repeat(119)}😀`);
  });

  it('does not resend a name whose note failed, until the window starts again', async () => {
    vi.mocked(book.noteStation).mockRejectedValue('The book could not be written.');
    await noteSeenName('Nova');
    await noteSeenName('Nova');
    expect(vi.mocked(book.noteStation).mock.calls.length).toBe(1);
  });
});

describe('the arrival', () => {
  it('notes who and which version, and tells where the window has arrived', async () => {
    runResets();
    session.me = { kind: 'staff', role: 'presenter', account: { id: 'a1', name: 'Maya', username: 'maya' } };
    session.loaded = true;
    studio.view = { now_ms: 1, station: 'Nova' };
    studio.stationVersion = '1.0.2';
    sessionStorage.setItem('tarnwell.arrived', JSON.stringify({ from: 'North Radio', leftLive: true }));
    await noteArrival();
    expect(book.noteStation).toHaveBeenCalledWith('s1', { name: 'Nova', who: 'Maya, presenter', version: '1.0.2' });
    expect(notes.note?.title).toBe('You are on Nova');
    expect(notes.note?.message).toBe(
      'Signed in as Maya, presenter. North Radio carries on without this window. It runs 1.0.2, older than this app (1.1.0): what it does not have yet is hidden or switched off here.',
    );
    expect(sessionStorage.getItem('tarnwell.arrived')).toBeNull();
    expect(stations.list?.stations[0]?.name).toBe('Nova');
  });

  it('shows no note without an arrival record, and counts a malformed one as none', async () => {
    runResets();
    sessionStorage.setItem('tarnwell.arrived', '{not json');
    await noteArrival();
    expect(notes.note).toBeNull();
  });
});
