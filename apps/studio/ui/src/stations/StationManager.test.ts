import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';

// The native commands and the reload are the boundary; the leave itself runs
// as it does in the window.
vi.mock('../core/book-calls', () => ({
  listStations: vi.fn(),
  switchStation: vi.fn(),
  renameStation: vi.fn(),
  signOutOfStation: vi.fn(),
  removeStation: vi.fn(),
}));
vi.mock('../core/reload', () => ({ reloadPage: vi.fn() }));

import * as book from '../core/book-calls';
import { currentStation } from '../core/current-station.svelte';
import * as reload from '../core/reload';
import type { Listed, Station } from '../core/station-records';
import { studio } from '../core/studio.svelte';
import StationManager from './StationManager.svelte';
import { openManager, stations } from './stations.svelte';

function entry(id: string, fields: Partial<Station> = {}): Station {
  return { id, url: `https://${id}.example.org`, label: null, name: null, who: null, version: null, kept: 'file', ...fields };
}

const BOOK: Listed = {
  app_version: '1.1.0',
  current: 's1',
  stations: [
    entry('s1', { name: 'Kestrel Radio', who: 'Maya Okafor, presenter', version: '1.1.0', kept: 'keychain' }),
    entry('s2', { label: 'Nova', name: 'Nova FM', version: '1.0.4' }),
    entry('s3', { url: 'http://192.168.1.20:8080', kept: null, version: '2.0.0' }),
  ],
};

async function settle(): Promise<void> {
  for (let turn = 0; turn < 5; turn += 1) await tick();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

function rows(): string[] {
  return [...document.querySelectorAll('button[data-station]')].map((button) =>
    `${button.textContent} | ${button.getAttribute('title')}`.replace(/\s+/g, ' ').trim(),
  );
}

function row(id: string): HTMLButtonElement {
  return document.querySelector(`button[data-station="${id}"]`) as HTMLButtonElement;
}

function manageOf(id: string): HTMLButtonElement {
  return row(id).parentElement!.querySelector('button[aria-expanded]') as HTMLButtonElement;
}

async function show(): Promise<void> {
  render(StationManager);
  await settle();
}

beforeEach(() => {
  vi.stubGlobal('location', new URL('tarnwell://studio.invalid/'));
  sessionStorage.clear();
  localStorage.clear();
  currentStation.set({ id: 's1', url: 'https://s1.example.org', kept: 'keychain', current: true });
  vi.mocked(book.listStations).mockResolvedValue(BOOK);
  stations.list = BOOK;
  stations.busy = false;
  openManager();
  studio.view = { now_ms: 1, station: 'Kestrel Radio' };
  studio.link = 'live';
});

describe('the station list', () => {
  it('names, tags and describes each station by the display rules', async () => {
    await show();
    expect(screen.getByRole('heading').textContent).toBe('Stations');
    expect(rows()).toEqual([
      'KR Kestrel Radio This window s1.example.org · Maya Okafor, presenter | This window is on this station',
      'NO Nova Nova FM s2.example.org · signed in · 1.0.4, older than this app | Switch to Nova',
      '11 192.168.1.20:8080 192.168.1.20:8080 · signed out · 2.0.0, a different major version | Sign in to 192.168.1.20:8080',
    ]);
    expect(row('s1').getAttribute('aria-current')).toBe('true');
    expect(row('s3').querySelector('.badge')?.classList.contains('hollow')).toBe(true);
  });

  it('focuses the first other station, moves with the arrows round both ends, and closes on Esc', async () => {
    await show();
    expect(document.activeElement).toBe(row('s2'));
    await fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(row('s3'));
    await fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(row('s1'));
    await fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(row('s3'));
    await fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(stations.open).toBe(false);
  });

  it('clicking the station the window is on does nothing', async () => {
    await show();
    await fireEvent.click(row('s1'));
    await settle();
    expect(book.switchStation).not.toHaveBeenCalled();
    expect(reload.reloadPage).not.toHaveBeenCalled();
  });
});

describe('a key kept in a file', () => {
  const told = () => document.querySelector('[data-kept-in-file]')?.textContent ?? null;

  it('is said once, in plain words, and not again when the manager opens next', async () => {
    await show();
    expect(told()).toBe(
      'No keychain answered on this computer, so the key for Nova is kept in a private file only you can read, in the keys folder of this app’s settings.',
    );
    document.body.innerHTML = '';
    openManager();
    await show();
    expect(told()).toBeNull();
  });

  it('is said for a station newly kept in a file, naming every such station once', async () => {
    localStorage.setItem('tarnwell.keptInFileTold', JSON.stringify(['https://s2.example.org']));
    stations.list = { ...BOOK, stations: [...BOOK.stations, entry('s4', { name: 'North Star' })] };
    vi.mocked(book.listStations).mockResolvedValue(stations.list);
    await show();
    expect(told()).toBe(
      'No keychain answered on this computer, so the key for North Star is kept in a private file only you can read, in the keys folder of this app’s settings.',
    );
  });

  it('names several stations together', async () => {
    stations.list = { ...BOOK, stations: [...BOOK.stations, entry('s4', { name: 'North Star' })] };
    vi.mocked(book.listStations).mockResolvedValue(stations.list);
    await show();
    expect(told()).toBe(
      'No keychain answered on this computer, so the keys for Nova and North Star are kept in private files only you can read, in the keys folder of this app’s settings.',
    );
  });

  it('says nothing while every key is in the keychain', async () => {
    stations.list = { ...BOOK, stations: [BOOK.stations[0]!] };
    vi.mocked(book.listStations).mockResolvedValue(stations.list);
    await show();
    expect(told()).toBeNull();
  });
});

describe('managing a station', () => {
  it('renames with the text as typed, and says what the name now is', async () => {
    vi.mocked(book.renameStation).mockImplementation(async (id, label) => ({
      ...BOOK,
      stations: BOOK.stations.map((station) => (station.id === id ? { ...station, label: label.trim() || null } : station)),
    }));
    await show();
    await fireEvent.click(manageOf('s2'));
    const field = screen.getByLabelText('Name on this computer') as HTMLInputElement;
    expect(field.value).toBe('Nova');
    expect(field.placeholder).toBe('Nova FM');
    expect(manageOf('s2').textContent?.trim()).toBe('Done');

    await fireEvent.input(field, { target: { value: ' Nova North ' } });
    await fireEvent.submit(field.form!);
    await settle();
    expect(book.renameStation).toHaveBeenCalledWith('s2', ' Nova North ');
    expect(screen.getByText('Saved.')).toBeTruthy();
    expect(row('s2').textContent).toContain('Nova North');

    await fireEvent.input(field, { target: { value: '  ' } });
    await fireEvent.submit(field.form!);
    await settle();
    expect(screen.getByText('The station’s own name is used.')).toBeTruthy();
  });

  it('shows a failed rename as the problem and keeps the hint as it was', async () => {
    vi.mocked(book.renameStation).mockRejectedValue('The book could not be written.');
    await show();
    await fireEvent.click(manageOf('s2'));
    await fireEvent.submit((screen.getByLabelText('Name on this computer') as HTMLInputElement).form!);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('The book could not be written.');
    expect(screen.getByText('Only this computer shows it. Empty, the station’s own name is used.')).toBeTruthy();
  });

  it.each([
    ['s2', 'Its sign-in here ends and its key is deleted from this computer. The station itself is not changed.'],
    ['s3', 'Its sign-in here ends and its key is deleted from the keychain. The station itself is not changed.'],
  ])('asks before removing %s, and removes another station in place', async (id, words) => {
    vi.mocked(book.removeStation).mockResolvedValue({ ...BOOK, stations: BOOK.stations.filter((station) => station.id !== id) });
    await show();
    await fireEvent.click(manageOf(id));
    await fireEvent.click(screen.getByRole('button', { name: 'Remove…' }));
    await settle();
    expect(screen.getByText(words)).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Keep it');
    await fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    await settle();
    expect(book.removeStation).toHaveBeenCalledWith(id);
    expect(row(id)).toBeNull();
    expect(reload.reloadPage).not.toHaveBeenCalled();
    expect(stations.open).toBe(true);
  });

  it('offers "Sign in…" for a signed-out station, which switches to it', async () => {
    vi.mocked(book.switchStation).mockResolvedValue(BOOK);
    await show();
    await fireEvent.click(manageOf('s3'));
    expect(screen.queryByRole('button', { name: 'Sign out' })).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Sign in…' }));
    await settle();
    expect(book.switchStation).toHaveBeenCalledWith('s3');
    expect(reload.reloadPage).toHaveBeenCalledOnce();
  });
});

describe('leaving a station whose desk is on air', () => {
  beforeEach(() => {
    studio.view = {
      now_ms: 1,
      station: 'Kestrel Radio',
      sources: [
        { identity: 'maya', name: 'Maya', role: 'host', slot: 1, on_air: true, mute: false },
        { identity: 'tom', name: 'Tom', role: 'guest', slot: 2, on_air: true, mute: false },
      ],
      callers: [{ identity: 'c1', name: 'Ann', name_on_air: 'Ann from Leith', state: 'screening', slot: null }],
      desk: { reachable: true, playout: { connected: true } },
    };
    vi.mocked(book.signOutOfStation).mockResolvedValue(BOOK);
    vi.mocked(book.switchStation).mockResolvedValue(BOOK);
  });

  it('asks first, with the stay button and the leave focused, and Esc goes back to the list', async () => {
    await show();
    await fireEvent.click(manageOf('s1'));
    await fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await settle();
    const dialog = document.querySelector('[data-panel="studio.stations.leave"]') as HTMLElement;
    const parts = [...dialog.querySelectorAll('h2, p, li, button')].map((node) => node.textContent?.replace(/\s+/g, ' ').trim());
    expect(parts).toEqual([
      'Leave Kestrel Radio while it is on air?',
      'Kestrel Radio is on air: 2 strips are open on the desk. Ann from Leith is in screening.',
      'It stays on air. Switching changes nothing there.',
      'This window stops controlling it. Nobody here can mute, dump or take a call on Kestrel Radio until you switch back.',
      'Stay on Kestrel Radio Esc',
      'Sign out of Kestrel Radio ⏎',
    ]);
    expect(document.activeElement?.textContent).toContain('Sign out of Kestrel Radio');
    await fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(stations.ask).toBeNull();
    expect(screen.getByRole('heading').textContent).toBe('Stations');
    expect(book.signOutOfStation).not.toHaveBeenCalled();
  });

  it('leaves on Enter from the dialog, noting the live desk for the arrival', async () => {
    await show();
    await fireEvent.click(row('s2'));
    await settle();
    const dialog = document.querySelector('[data-panel="studio.stations.leave"]') as HTMLElement;
    expect(screen.getByRole('button', { name: /Switch to Nova/ })).toBeTruthy();
    await fireEvent.keyDown(dialog, { key: 'Enter' });
    await settle();
    expect(book.switchStation).toHaveBeenCalledWith('s2');
    expect(JSON.parse(sessionStorage.getItem('tarnwell.arrived')!)).toEqual({ from: 'Kestrel Radio', leftLive: true });
    expect(reload.reloadPage).toHaveBeenCalledOnce();
  });

  it('ignores every key and disables both buttons while the leave runs', async () => {
    await show();
    await fireEvent.click(row('s2'));
    await settle();
    stations.busy = true;
    await tick();
    const dialog = document.querySelector('[data-panel="studio.stations.leave"]') as HTMLElement;
    await fireEvent.keyDown(dialog, { key: 'Escape' });
    await fireEvent.keyDown(dialog, { key: 'Enter' });
    await settle();
    expect(stations.ask).not.toBeNull();
    expect(book.switchStation).not.toHaveBeenCalled();
    const buttons = [...dialog.querySelectorAll('button')];
    expect(buttons.map((button) => [button.textContent?.replace(/\s+/g, ' ').trim(), button.disabled])).toEqual([
      ['Stay on Kestrel Radio Esc', true],
      ['One moment… ⏎', true],
    ]);
  });
});
