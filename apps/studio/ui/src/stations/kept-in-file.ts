// A key kept in a private file, said once. Where no secret store answers, the
// native side keeps a station's key in a file only the user can read; a
// person who believes it is in the keychain would be wrong about where their
// key lies, so the station manager says it the first time it lists such a
// station, and never again for that address.

import { readStored, storageKeys, writeStored } from '../core/browser-storage';
import type { Station } from '../core/station-records';
import { displayName } from './station-display';

function told(): string[] {
  try {
    const value: unknown = JSON.parse(readStored(storageKeys.keptInFileTold) ?? '[]');
    return Array.isArray(value) ? value.filter((each): each is string => typeof each === 'string') : [];
  } catch {
    return [];
  }
}

function joined(names: string[]): string {
  return names.length === 1 ? names[0]! : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
}

/** The words for the stations whose keys are kept in files, or null when there is nothing new to say. */
function keptInFileWords(list: readonly Station[], alreadyTold: readonly string[]): string | null {
  const fresh = list.filter((station) => station.kept === 'file' && !alreadyTold.includes(station.url));
  if (fresh.length === 0) return null;
  const names = joined(fresh.map(displayName));
  return fresh.length === 1
    ? `No keychain answered on this computer, so the key for ${names} is kept in a private file only you can read, in the keys folder of this app’s settings.`
    : `No keychain answered on this computer, so the keys for ${names} are kept in private files only you can read, in the keys folder of this app’s settings.`;
}

/** The words to say now, once: the addresses they cover are remembered as told. */
export function tellKeptInFile(list: readonly Station[]): string | null {
  const before = told();
  const words = keptInFileWords(list, before);
  if (words !== null) {
    const now = list.filter((station) => station.kept === 'file').map((station) => station.url);
    writeStored(storageKeys.keptInFileTold, JSON.stringify([...new Set([...before, ...now])]));
  }
  return words;
}
