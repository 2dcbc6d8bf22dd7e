import { describe, expect, it } from 'vitest';
import { compareVersions, stationOnChip, versionsDiffer, versionTooltip } from './version-compare';

describe('the version chip’s tooltip', () => {
  it.each([
    ['1.0.4', 'The station runs 1.0.4, older than this app: what it does not have yet is hidden or switched off here.'],
    ['1.2.0', 'The station runs 1.2.0, newer than this app: update the app to use everything there.'],
    ['2.0.0', 'The station runs 2.0.0, a different major version: some screens may not work until the two match.'],
    ['0.9.9', 'The station runs 0.9.9, a different major version: some screens may not work until the two match.'],
    ['1.1.0', 'The station runs the same version.'],
    ['1.1.0-rc.2', 'The station runs 1.1.0-rc.2, the same release.'],
    ['nightly', 'The station runs nightly.'],
  ])('for a station at %s', (station, line) => {
    expect(versionTooltip('1.1.0', station)).toEqual(['This studio app is Tarnwell 1.1.0.', line]);
  });

  it('names only the app while the station’s version is unknown', () => {
    expect(versionTooltip('1.1.0', null)).toEqual(['This studio app is Tarnwell 1.1.0.']);
  });
});

describe('marking the chip', () => {
  it.each([
    ['1.0.4', true],
    ['1.1.1', true],
    ['1.1.0+build7', false],
    ['nightly', false],
    [null, false],
  ])('for a station at %s is %s', (station, marked) => {
    expect(versionsDiffer(compareVersions('1.1.0', station))).toBe(marked);
  });
});

describe('the station’s version on the chip', () => {
  it.each([
    ['1.1.0', '1.0.3', '≠ station 1.0.3'],
    ['1.1.0', '1.2.0-rc.1', '≠ station 1.2.0-rc.1'],
    ['1.0.3', '1.0.3', null],
    ['1.0.3', 'v1.0.3', null],
    ['1.0.3', '1.0.3+build7', null],
    ['1.1.0', null, null],
  ])('for the app at %s and the station at %s is %s', (app, station, shown) => {
    expect(stationOnChip(app, station)).toBe(shown);
  });
});
