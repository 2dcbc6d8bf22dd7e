// How a station is named and marked in every view of the station book: its
// display name, its sign-in status, its badge and how its version stands
// against this app's.

import type { Station } from '../core/station-records';
import { versionNumbers } from '../core/version-compare';

/** The station's address with its scheme taken off. */
export function addressWithoutScheme(url: string): string {
  return url.replace(/^https?:\/\//, '');
}

/** The label the user gave it, else the station's own name, else its address. */
export function displayName(station: Pick<Station, 'label' | 'name' | 'url'>): string {
  return station.label || station.name || addressWithoutScheme(station.url);
}

/** As whom this computer is signed in there, or that it is not. */
export function signInStatus(station: Pick<Station, 'kept' | 'who'>): string {
  if (station.kept) return station.who || 'signed in';
  return 'signed out';
}

/** The station's own name beside a label, shown only when the two differ. */
export function ownNameBeside(station: Pick<Station, 'label' | 'name'>): string | null {
  return station.label && station.name && station.name !== station.label ? station.name : null;
}

type Standing = 'older' | 'newer' | 'major' | null;

// Only the three leading numbers count; anything unparseable says nothing.
function standing(app: string, version: string | null): Standing {
  if (!version) return null;
  const mine = versionNumbers(app);
  const theirs = versionNumbers(version);
  if (!mine || !theirs) return null;
  if (mine[0] !== theirs[0]) return 'major';
  for (const place of [1, 2] as const) {
    if (theirs[place] < mine[place]) return 'older';
    if (theirs[place] > mine[place]) return 'newer';
  }
  return null;
}

/** The short note of a station's version in the station list, or null. */
export function versionNote(app: string, version: string | null): string | null {
  const found = standing(app, version);
  if (found === 'major') return `${version}, a different major version`;
  if (found === 'older') return `${version}, older than this app`;
  if (found === 'newer') return `${version}, newer than this app`;
  return null;
}

/** The long version note of the arrival note, or null when nothing differs. */
export function longVersionNote(app: string, version: string | null): string | null {
  const found = standing(app, version);
  if (found === 'older') {
    return `It runs ${version}, older than this app (${app}): what it does not have yet is hidden or switched off here.`;
  }
  if (found === 'newer') return `It runs ${version}, newer than this app (${app}): update the app to use everything there.`;
  if (found === 'major') {
    return `It runs ${version}, a different major version from this app (${app}): some screens may not work until the two match.`;
  }
  return null;
}

function badgeCandidates(name: string): { first: string; candidates: string[] } {
  const words = name.split(/[^\p{L}\p{N}]+/u).filter((word) => word !== '');
  const firstWord = Array.from(words[0] ?? 'S');
  const first = firstWord[0] ?? 'S';
  const candidates: string[] = [];
  if (words.length >= 2) {
    candidates.push(first + (Array.from(words[1] ?? '')[0] ?? ''));
    candidates.push(first + (Array.from(words[words.length - 1] ?? '')[0] ?? ''));
  }
  candidates.push(firstWord.slice(0, 2).join(''));
  for (let digit = 2; digit <= 9; digit += 1) candidates.push(`${first}${digit}`);
  return { first, candidates: candidates.map((candidate) => candidate.toLocaleUpperCase()) };
}

/**
 * The badges of a whole list, in book order, keyed by station id. Each
 * station takes the first of its candidates that no earlier one has taken.
 */
export function stationBadges(list: readonly Station[]): Map<string, string> {
  const taken = new Set<string>();
  const badges = new Map<string, string>();
  for (const station of list) {
    const { first, candidates } = badgeCandidates(displayName(station));
    const badge = candidates.find((candidate) => !taken.has(candidate)) ?? first.toLocaleUpperCase();
    taken.add(badge);
    badges.set(station.id, badge);
  }
  return badges;
}
