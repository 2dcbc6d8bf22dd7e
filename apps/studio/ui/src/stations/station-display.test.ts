import { describe, expect, it } from 'vitest';
import type { Station } from '../core/station-records';
import { displayName, signInStatus, stationBadges, versionNote, longVersionNote } from './station-display';

function station(id: string, fields: Partial<Station>): Station {
  return { id, url: 'https://radio.example.org', label: null, name: null, who: null, version: null, kept: null, ...fields };
}

describe('the display rules of a station', () => {
  it.each([
    [{ label: 'Home', name: 'North Radio', url: 'https://north.example.org' }, 'Home'],
    [{ label: '', name: 'North Radio', url: 'https://north.example.org' }, 'North Radio'],
    [{ label: null, name: null, url: 'http://192.168.1.20:8080' }, '192.168.1.20:8080'],
  ])('names %o as %s', (fields, name) => {
    expect(displayName(station('s1', fields))).toBe(name);
  });

  it.each([
    [{ kept: 'file' as const, who: 'Maya, presenter' }, 'Maya, presenter'],
    [{ kept: 'keychain' as const, who: null }, 'signed in'],
    [{ kept: null, who: 'Maya, presenter' }, 'signed out'],
  ])('gives the sign-in status of %o as %s', (fields, status) => {
    expect(signInStatus(station('s1', fields))).toBe(status);
  });

  it.each([
    ['1.1.0', null],
    ['1.1.0-rc1', null],
    ['1.1.7', '1.1.7, newer than this app'],
    ['1.0.9', '1.0.9, older than this app'],
    ['1.2.0-beta', '1.2.0-beta, newer than this app'],
    ['2.0.0', '2.0.0, a different major version'],
    ['nightly', null],
  ])('notes version %s against 1.1.0 as %s', (version, note) => {
    expect(versionNote('1.1.0', version)).toBe(note);
  });

  it('gives the long note for an older station, naming both versions', () => {
    expect(longVersionNote('1.1.0', '1.0.2')).toBe(
      'It runs 1.0.2, older than this app (1.1.0): what it does not have yet is hidden or switched off here.',
    );
  });
});

describe('station badges', () => {
  it.each([
    [['North Radio', 'North Star', 'Nova'], ['NR', 'NS', 'NO']],
    [['Radio', 'Radio', 'Radio'], ['RA', 'R2', 'R3']],
    [['north-side radio', 'North Side Radio'], ['NS', 'NR']],
    [['!!!', 'élan vital'], ['S', 'ÉV']],
  ])('tells %j apart as %j', (names, badges) => {
    const list = names.map((name, index) => station(`s${index + 1}`, { name }));
    expect([...stationBadges(list).values()]).toEqual(badges);
  });

  it('repeats the first letter once every candidate is taken', () => {
    const list = Array.from({ length: 11 }, (_, index) => station(`s${index}`, { name: 'Q' }));
    expect([...stationBadges(list).values()]).toEqual(['Q', 'Q2', 'Q3', 'Q4', 'Q5', 'Q6', 'Q7', 'Q8', 'Q9', 'Q', 'Q']);
  });
});
