// The station's version, read from its health answer. It is read again when
// the link comes back, since a station that dropped the link may have been
// updated meanwhile, but not more often than every 30 seconds.

import { jsonRequest } from '../core/station-client';
import { studio } from '../core/studio.svelte';

const REREAD_MS = 30_000;

let lastRead: number | null = null;

/** Reads the version; an answer without one leaves the known version. */
export async function readStationVersion(): Promise<void> {
  lastRead = Date.now();
  try {
    const health = await jsonRequest<{ version?: unknown }>('GET', '/health');
    if (typeof health?.version === 'string' && health.version !== '') studio.stationVersion = health.version;
  } catch {
    // The chip keeps what it knew; the link chip tells of the connection.
  }
}

/** The link has become live: reads again when an earlier read is old enough. */
export function rereadVersionWhenLive(): void {
  if (lastRead !== null && Date.now() - lastRead >= REREAD_MS) void readStationVersion();
}
