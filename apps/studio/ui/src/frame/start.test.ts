import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, loadBridge } from '../core/bridge';
import { currentStation } from '../core/current-station.svelte';
import type { StationInfo } from '../core/station-records';
import { prepareStation, start } from './start';

vi.mock('../core/bridge', () => ({ invoke: vi.fn(), loadBridge: vi.fn() }));

const invokeMock = vi.mocked(invoke);
const loadBridgeMock = vi.mocked(loadBridge);
const here: StationInfo = { id: 's1', url: 'https://one.radio.example', kept: 'keychain', current: true };

type Answers = Record<string, () => Promise<unknown>>;

// Plays the native core: each command answers from the table, and a command
// the table does not name is a fault of the code under test.
function core(answers: Answers): void {
  invokeMock.mockImplementation((name) => {
    const answer = answers[name];
    return answer ? (answer() as Promise<never>) : Promise.reject(`unexpected command ${name}`);
  });
}

function commandsCalled(): string[] {
  return invokeMock.mock.calls.map(([name]) => name);
}

function atPage(address: string): void {
  vi.stubGlobal('location', new URL(address));
}

beforeEach(() => {
  localStorage.clear();
  currentStation.set(null);
  document.documentElement.removeAttribute('data-theme');
  document.body.innerHTML = '<div id="app"></div>';
  loadBridgeMock.mockResolvedValue({} as Awaited<ReturnType<typeof loadBridge>>);
  atPage('tarnwell://studio.invalid/');
});

describe('preparing the current station in the app', () => {
  it('hands a stored station to the book, removes it, then takes the current station', async () => {
    localStorage.setItem('tarnwell.station', '{"url":"https://old.radio.example","token":"k-1"}');
    core({
      station_save: async () => ({ ...here, url: 'https://old.radio.example' }),
      station_info: async () => here,
    });

    await prepareStation();

    expect(invokeMock.mock.calls).toEqual([
      ['station_save', { url: 'https://old.radio.example', key: 'k-1' }],
      ['station_info'],
    ]);
    expect(localStorage.getItem('tarnwell.station')).toBeNull();
    expect(currentStation.record).toEqual(here);
  });

  it.each([
    ['an empty token', '{"url":"https://old.radio.example","token":""}'],
    ['no token', '{"url":"https://old.radio.example"}'],
    ['an address that is not text', '{"url":7,"token":"k-1"}'],
    ['text that is not JSON', '{"url":"https://old.radio'],
    ['JSON that is not an object', '"https://old.radio.example"'],
  ])('removes a stored station with %s without keeping it', async (_case, stored) => {
    localStorage.setItem('tarnwell.station', stored);
    core({ station_info: async () => here });

    await prepareStation();

    expect(commandsCalled()).toEqual(['station_info']);
    expect(localStorage.getItem('tarnwell.station')).toBeNull();
    expect(currentStation.record).toEqual(here);
  });

  it('goes on when the book refuses the stored station', async () => {
    localStorage.setItem('tarnwell.station', '{"url":"https://old.radio.example","token":"k-1"}');
    core({
      station_save: () => Promise.reject('That key could not be kept on this computer.'),
      station_info: async () => here,
    });

    await prepareStation();

    expect(localStorage.getItem('tarnwell.station')).toBeNull();
    expect(currentStation.record).toEqual(here);
  });

  it('starts with no current station when the core cannot tell', async () => {
    core({ station_info: () => Promise.reject('The station book could not be read.') });
    await expect(prepareStation()).resolves.toBeUndefined();
    expect(currentStation.record).toBeNull();
  });

  it('keeps a stored station for a later start when the bridge does not load', async () => {
    localStorage.setItem('tarnwell.station', '{"url":"https://old.radio.example","token":"k-1"}');
    loadBridgeMock.mockRejectedValue('The command bridge of the app could not be loaded.');

    await expect(prepareStation()).resolves.toBeUndefined();

    expect(invokeMock).not.toHaveBeenCalled();
    expect(localStorage.getItem('tarnwell.station')).not.toBeNull();
    expect(currentStation.record).toBeNull();
  });
});

describe('preparing in a browser', () => {
  it('loads no bridge and asks nothing', async () => {
    atPage('http://127.0.0.1:8080/');
    localStorage.setItem('tarnwell.station', '{"url":"https://old.radio.example","token":"k-1"}');

    await prepareStation();

    expect(loadBridgeMock).not.toHaveBeenCalled();
    expect(invokeMock).not.toHaveBeenCalled();
    expect(currentStation.record).toBeNull();
  });
});

describe('start', () => {
  it('applies the saved theme at once and mounts only once the station is known', async () => {
    localStorage.setItem('tarnwell.theme', 'night');
    let answerInfo: (record: StationInfo) => void = () => undefined;
    core({ station_info: () => new Promise((resolve) => (answerInfo = resolve)) });

    const started = start();

    expect(document.documentElement.getAttribute('data-theme')).toBe('night');
    await vi.waitFor(() => expect(commandsCalled()).toEqual(['station_info']));
    expect(document.getElementById('app')?.textContent).toBe('');

    answerInfo(here);
    await started;

    // The frame itself loads once the window knows it is on a station.
    await vi.waitFor(() => expect(document.getElementById('app')?.textContent).toContain('one.radio.example'), {
      timeout: 10_000,
    });
  });

  it('shows the way in when the app has no station, and asks that station nothing', async () => {
    core({ station_info: () => Promise.reject('The station book could not be read.') });

    await start();

    const text = document.getElementById('app')?.textContent ?? '';
    expect(text).toContain('Your station’s address, then your username and password.');
    expect(document.querySelector('[data-panel="setup.sign-in"]')).not.toBeNull();
    // Only the book is asked, for an address to start with and other stations.
    await vi.waitFor(() => expect(commandsCalled().sort()).toEqual(['station_info', 'station_last', 'stations_list']));
  });

  it('brings up the window frame in a browser, on the station that served it', async () => {
    atPage('http://127.0.0.1:8080/');
    const fetchMock = vi.fn<typeof fetch>().mockRejectedValue(new TypeError('Failed to fetch'));
    vi.stubGlobal('fetch', fetchMock);

    await start();

    await vi.waitFor(() => expect(document.querySelector('[data-panel="studio.frame"]')).not.toBeNull(), { timeout: 10_000 });
    expect(fetchMock.mock.calls.map(([address]) => String(address))).toContain('/api/v1/studio/events');
  });
});
