import { beforeEach, describe, expect, it, vi } from 'vitest';

// The native side and the page's reload are replaced at the module boundary,
// and the leave's registries hold functions that log, so the order of the
// steps can be read off one log.
const log: string[] = [];

vi.mock('../core/changing-station', () => ({ setChangingStation: vi.fn() }));
vi.mock('../core/book-calls', () => ({
  switchStation: vi.fn(),
  removeStation: vi.fn(),
  signOutOfStation: vi.fn(),
  listStations: vi.fn(),
}));
vi.mock('../core/reload', () => ({ reloadPage: vi.fn() }));

import * as book from '../core/book-calls';
import * as changing from '../core/changing-station';
import { currentStation } from '../core/current-station.svelte';
import { registerReset, registerTeardown, setHeldKeysRelease } from '../core/leaving';
import * as reload from '../core/reload';
import type { Listed, Station } from '../core/station-records';
import { studio } from '../core/studio.svelte';
import { confirmLeave, startLeave } from './leave';
import { leaveWords } from './leave-question';
import { stations } from './stations.svelte';

function entry(id: string, fields: Partial<Station> = {}): Station {
  return { id, url: `https://${id}.example.org`, label: null, name: null, who: null, version: null, kept: 'file', ...fields };
}

const BOOK: Listed = {
  app_version: '1.1.0',
  current: 's1',
  stations: [entry('s1', { name: 'North Radio' }), entry('s2', { name: 'Nova' })],
};

beforeEach(() => {
  log.length = 0;
  sessionStorage.clear();
  stations.list = BOOK;
  stations.busy = false;
  stations.ask = null;
  stations.open = false;
  stations.problem = '';
  currentStation.set({ id: 's1', url: 'https://s1.example.org', kept: 'file', current: true });
  // A live link to a quiet desk: nothing to ask before leaving.
  studio.view = { now_ms: 1, station: 'North Radio' };
  studio.link = 'live';
  // The talk-off of a held key is answered by the station a while later, as
  // a relayed request is; the release settles with that answer.
  setHeldKeysRelease(() => {
    log.push('release');
    return new Promise<void>((resolve) => {
      setTimeout(() => {
        log.push(vi.mocked(changing.setChangingStation).mock.calls.length ? 'talk-off refused' : 'talk-off answered');
        resolve();
      }, 20);
    });
  });
  registerTeardown('studio events', () => void log.push('teardown'));
  vi.mocked(changing.setChangingStation).mockImplementation(() => void log.push('changing'));
  registerReset('leave test', () => void log.push('resets'));
  vi.mocked(book.switchStation).mockImplementation(async (id) => {
    log.push(`switch ${id} arrived=${sessionStorage.getItem('tarnwell.arrived')}`);
    return BOOK;
  });
  vi.mocked(book.removeStation).mockImplementation(async (id) => {
    log.push(`remove ${id}`);
    return { ...BOOK, stations: BOOK.stations.filter((station) => station.id !== id) };
  });
  vi.mocked(book.signOutOfStation).mockImplementation(async (id) => {
    log.push(`sign-out ${id}`);
    return BOOK;
  });
  vi.mocked(reload.reloadPage).mockImplementation(() => void log.push('reload'));
});

describe('the leave sequence', () => {
  it('waits for the talk-offs, then cuts the links, marks the window, resets, sends the switch and reloads', async () => {
    sessionStorage.setItem('tarnwell.prepare.settled', 'a1');
    await startLeave('switch', 's2');
    expect(log).toEqual([
      'release',
      'talk-off answered',
      'teardown',
      'changing',
      'resets',
      'switch s2 arrived={"from":"North Radio","leftLive":false}',
      'reload',
    ]);
    expect(sessionStorage.getItem('tarnwell.prepare.settled')).toBeNull();
  });

  it('still reloads when the book command fails', async () => {
    vi.mocked(book.signOutOfStation).mockRejectedValue('The book could not be written.');
    sessionStorage.setItem('tarnwell.arrived', '{"from":null,"leftLive":false}');
    await startLeave('sign-out', 's1');
    expect(log.slice(-1)).toEqual(['reload']);
    expect(sessionStorage.getItem('tarnwell.arrived')).toBeNull();
    expect(stations.problem).toBe('');
  });

  it('does nothing for a switch to the station the window is on, nor a second time while busy', async () => {
    await startLeave('switch', 's1');
    stations.busy = true;
    await startLeave('switch', 's2');
    expect(log).toEqual([]);
  });

  it('removes another station in place, without leaving', async () => {
    stations.manage = 's2';
    stations.removing = 's2';
    await startLeave('remove', 's2');
    expect(log).toEqual(['remove s2']);
    expect(stations.list?.stations.map((station) => station.id)).toEqual(['s1']);
    expect([stations.manage, stations.removing]).toEqual([null, null]);
  });

  it('shows a failed removal of another station as the problem', async () => {
    vi.mocked(book.removeStation).mockRejectedValue('The book could not be written.');
    await startLeave('remove', 's2');
    expect(stations.problem).toBe('The book could not be written.');
    expect(log).not.toContain('reload');
  });

  it('asks first when the desk has an open strip, and notes the live leave on confirming', async () => {
    studio.link = 'live';
    studio.view = {
      now_ms: 1,
      station: 'North Radio',
      sources: [{ identity: 'a', name: 'Maya', role: 'host', slot: 1, on_air: true, mute: false }],
      desk: { reachable: true, playout: { connected: true } },
    };
    await startLeave('switch', 's2');
    expect(log).toEqual([]);
    expect(stations.open).toBe(true);
    expect(stations.ask?.heading).toBe('Leave North Radio while it is on air?');
    await confirmLeave();
    expect(log).toContain('switch s2 arrived={"from":"North Radio","leftLive":true}');
  });

  it('never asks when the current station has no kept sign-in, and leaves no name behind', async () => {
    stations.list = { ...BOOK, stations: [entry('s1', { kept: null, name: 'North Radio' }), entry('s2')] };
    studio.link = 'connecting';
    await startLeave('switch', 's2');
    expect(stations.ask).toBeNull();
    expect(log).toContain('switch s2 arrived={"from":null,"leftLive":false}');
  });
});

describe('the leave question', () => {
  const strip = (on_air: boolean, mute: boolean) => ({ identity: 'x', name: 'x', role: 'host', slot: 1, on_air, mute });
  const caller = (name: string, name_on_air: string, state = 'screening') => ({ identity: name, name, name_on_air, state, slot: null });

  it('is not asked of a preparing window', () => {
    expect(leaveWords({ view: null, link: 'lost', preparing: true, station: 'North' })).toBeNull();
  });

  it('asks when the window cannot see the desk, as it leaves a kept station', async () => {
    studio.link = 'lost';
    await startLeave('remove', 's1');
    expect(stations.ask?.heading).toBe('Leave North Radio?');
    expect(log).toEqual([]);
  });

  it('says the window cannot see the desk when the link is not live', () => {
    const words = leaveWords({ view: { now_ms: 1 }, link: 'lost', preparing: false, station: 'North' });
    expect(words).toEqual({
      heading: 'Leave North?',
      lead: 'This window cannot see North’s desk, so it cannot tell whether a show is on air.',
      lines: [
        'If a show is on, it stays on. Switching changes nothing there.',
        'This window stops controlling it. Nobody here can mute, dump or take a call on North until you switch back.',
      ],
      live: false,
    });
  });

  it.each([
    [[strip(true, true), strip(false, false)], [], null, null],
    [[], [caller('Ann', ''), caller('Bo', 'Bob', 'waiting')], 'Leave North?', 'Ann is in screening on North.'],
    [[], [caller('Ann', ''), caller('Bo', 'Bob')], 'Leave North?', '2 callers are in screening on North.'],
    [
      [strip(true, false), strip(true, false)],
      [caller('Bo', 'Bob')],
      'Leave North while its room is open?',
      'North has its room open: 2 strips are open on the desk. Bob is in screening.',
    ],
  ])('reads the desk %#', (sources, callers, heading, lead) => {
    const words = leaveWords({ view: { now_ms: 1, sources, callers }, link: 'live', preparing: false, station: 'North' });
    expect(words?.heading ?? null).toBe(heading);
    expect(words?.lead ?? null).toBe(lead);
  });
});
