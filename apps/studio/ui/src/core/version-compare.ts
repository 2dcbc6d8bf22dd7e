// How this app's version and the station's compare: by their first three
// numbers, since the two are released together and a difference there means
// a difference in what each side offers.

export const APP_VERSION = '1.1.0';

type Triple = [number, number, number];

/** The leading major, minor and patch numbers (after an optional "v"), or null when there are none. */
export function versionNumbers(version: string): Triple | null {
  const match = /^v?(\d+)\.(\d+)\.(\d+)/i.exec(version.trim());
  return match ? [Number(match[1]), Number(match[2]), Number(match[3])] : null;
}

export type Comparison = 'unknown' | 'uncomparable' | 'identical' | 'same' | 'older' | 'newer' | 'major';

/** How the station's version stands against the app's. */
export function compareVersions(app: string, station: string | null): Comparison {
  if (station === null) return 'unknown';
  const mine = versionNumbers(app);
  const theirs = versionNumbers(station);
  if (!mine || !theirs) return 'uncomparable';
  if (station === app) return 'identical';
  if (mine[0] !== theirs[0]) return 'major';
  for (const place of [1, 2] as const) {
    if (theirs[place] < mine[place]) return 'older';
    if (theirs[place] > mine[place]) return 'newer';
  }
  return 'same';
}

/** Whether the version chip is marked: the first three numbers differ. */
export function versionsDiffer(comparison: Comparison): boolean {
  return comparison === 'older' || comparison === 'newer' || comparison === 'major';
}

/**
 * What the chip adds when the station's release differs from the app's: the
 * station's version as it gave it, set against the app's. Null when the two
 * are the same release, so equal numbers are never shown as unequal.
 */
export function stationOnChip(app: string, station: string | null): string | null {
  if (station === null || !versionsDiffer(compareVersions(app, station))) return null;
  return `≠ station ${station}`;
}

/** The chip's tooltip, one sentence to a line. */
export function versionTooltip(app: string, station: string | null): string[] {
  const lines = [`This studio app is Tarnwell ${app}.`];
  const comparison = compareVersions(app, station);
  const told: Record<Exclude<Comparison, 'unknown'>, string> = {
    uncomparable: `The station runs ${station}.`,
    identical: 'The station runs the same version.',
    same: `The station runs ${station}, the same release.`,
    older: `The station runs ${station}, older than this app: what it does not have yet is hidden or switched off here.`,
    newer: `The station runs ${station}, newer than this app: update the app to use everything there.`,
    major: `The station runs ${station}, a different major version: some screens may not work until the two match.`,
  };
  if (comparison !== 'unknown') lines.push(told[comparison]);
  return lines;
}
