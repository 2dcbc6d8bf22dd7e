import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './bridge';
import { currentStation } from './current-station.svelte';
import { finishCode, lastStation, saveStation, signIn, signOut } from './station-calls';
import type { StationInfo } from './station-records';

vi.mock('./bridge', () => ({ invoke: vi.fn() }));

const invokeMock = vi.mocked(invoke);
const here: StationInfo = { id: 's1', url: 'https://one.radio.example', kept: 'keychain', current: true };

beforeEach(() => {
  vi.stubGlobal('location', new URL('tarnwell://studio.invalid/'));
  currentStation.set(here);
  sessionStorage.setItem('tarnwell.prepare.settled', 'acc-7');
});

// Each call that can bring a station, reduced to: answer with this record.
const arrivals: [string, (record: StationInfo) => Promise<unknown>][] = [
  [
    'saveStation',
    (record) => {
      invokeMock.mockResolvedValue(record);
      return saveStation(record.url, 'key-1');
    },
  ],
  [
    'signIn',
    (record) => {
      invokeMock.mockResolvedValue({ station: record, account: null, expires_ms: 0 });
      return signIn(record.url, 'ana', 'secret');
    },
  ],
  [
    'finishCode',
    (record) => {
      invokeMock.mockResolvedValue({ station: record, account: null, expires_ms: 0 });
      return finishCode(record.url, 'ana', 'ana@radio.example', '123456');
    },
  ],
];

describe.each(arrivals)('%s', (_name, arriveWith) => {
  it('makes the station current and asks Live or Preparing again', async () => {
    const other: StationInfo = { id: 's2', url: 'https://two.radio.example', kept: 'file', current: true };
    await arriveWith(other);
    expect(currentStation.record).toEqual(other);
    expect(sessionStorage.getItem('tarnwell.prepare.settled')).toBeNull();
  });

  it('leaves the window where it is when the core keeps the station aside', async () => {
    await arriveWith({ id: 's2', url: 'https://two.radio.example', kept: 'file', current: false });
    expect(currentStation.record).toEqual(here);
    expect(sessionStorage.getItem('tarnwell.prepare.settled')).toBe('acc-7');
  });
});

describe('signOut', () => {
  it('clears the current station and the settled question', async () => {
    invokeMock.mockResolvedValue(null);
    await signOut();
    expect(invokeMock).toHaveBeenCalledWith('station_sign_out');
    expect(currentStation.record).toBeNull();
    expect(sessionStorage.getItem('tarnwell.prepare.settled')).toBeNull();
  });

  it('rejects with the sentence and keeps the station when the core refuses', async () => {
    invokeMock.mockRejectedValue('The station book could not be written.');
    await expect(signOut()).rejects.toBe('The station book could not be written.');
    expect(currentStation.record).toEqual(here);
  });
});

describe('lastStation', () => {
  it('answers the address the core gives', async () => {
    invokeMock.mockResolvedValue('https://one.radio.example');
    await expect(lastStation()).resolves.toBe('https://one.radio.example');
  });

  it('counts a failure as no address', async () => {
    invokeMock.mockRejectedValue('The station book could not be read.');
    await expect(lastStation()).resolves.toBeNull();
  });

  it('asks nothing in a browser', async () => {
    vi.stubGlobal('location', new URL('http://127.0.0.1:8080/'));
    await expect(lastStation()).resolves.toBeNull();
    expect(invokeMock).not.toHaveBeenCalled();
  });
});
