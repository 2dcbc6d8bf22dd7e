import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentStation } from './current-station.svelte';
import { readCartBank, readTheme, readZoom, writeCartBank } from './preferences';
import type { StationInfo } from './station-records';

function station(id: string): StationInfo {
  return { id, url: `https://${id}.radio.example`, kept: 'keychain', current: true };
}

beforeEach(() => {
  localStorage.clear();
  currentStation.set(null);
});

afterEach(() => {
  currentStation.set(null);
});

describe('cart bank, kept per station', () => {
  it.each([
    ['s1', { 'tarnwell.cart-bank': '3' }, 3],
    ['s2', { 'tarnwell.cart-bank': '3' }, 1],
    ['s1', { 'tarnwell.cart-bank': '3', 'tarnwell.cart-bank@s1': '4' }, 4],
    ['s2', { 'tarnwell.cart-bank@s1': '4', 'tarnwell.cart-bank@s2': '5' }, 5],
    [null, { 'tarnwell.cart-bank': '2', 'tarnwell.cart-bank@s1': '4' }, 2],
  ])('on station %s with %j reads %i', (id, stored, bank) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    currentStation.set(id === null ? null : station(id));
    expect(readCartBank()).toBe(bank);
  });

  it('writes the choice under the current station only', () => {
    localStorage.setItem('tarnwell.cart-bank', '3');
    currentStation.set(station('s1'));

    writeCartBank(2);

    expect(localStorage.getItem('tarnwell.cart-bank@s1')).toBe('2');
    expect(localStorage.getItem('tarnwell.cart-bank')).toBe('3');
    expect(readCartBank()).toBe(2);
  });

  it('writes the plain key when there is no current station', () => {
    writeCartBank(4);
    expect(localStorage.getItem('tarnwell.cart-bank')).toBe('4');
  });

  it.each(['0', '6', '2.0', ' 2', 'two', ''])('reads %j as 1', (saved) => {
    localStorage.setItem('tarnwell.cart-bank', saved);
    expect(readCartBank()).toBe(1);
  });
});

describe('zoom', () => {
  it.each([
    ['5', 1],
    ['abc', 1],
    ['', 1],
    ['0.69', 1],
    ['0.7', 0.7],
    ['1.3', 1.3],
    ['2', 2],
  ])('reads %j as %s', (saved, level) => {
    localStorage.setItem('tarnwell.zoom', saved);
    expect(readZoom()).toBe(level);
  });

  it('reads 1 when nothing is saved', () => {
    expect(readZoom()).toBe(1);
  });
});

describe('theme', () => {
  it.each([
    ['blue', 'dark'],
    ['Light', 'dark'],
    ['light', 'light'],
    ['night', 'night'],
  ])('reads %j as %s', (saved, theme) => {
    localStorage.setItem('tarnwell.theme', saved);
    expect(readTheme()).toBe(theme);
  });
});

describe('storage that refuses', () => {
  it('reads the defaults and does not throw', () => {
    localStorage.setItem('tarnwell.theme', 'night');
    localStorage.setItem('tarnwell.zoom', '1.5');
    localStorage.setItem('tarnwell.cart-bank', '3');
    const refuse = () => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(refuse);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(refuse);

    expect(readTheme()).toBe('dark');
    expect(readZoom()).toBe(1);
    expect(readCartBank()).toBe(1);
    expect(() => writeCartBank(5)).not.toThrow();
  });
});
