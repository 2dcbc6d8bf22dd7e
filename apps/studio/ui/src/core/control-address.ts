// Where station requests go. A `control` parameter in the page's address
// names the station outright; otherwise the app asks its current station, and
// a browser tab asks the station that served it, by using bare paths.

import { currentStation } from './current-station.svelte';
import { inApp } from './in-app';

/** A parameter of the page's own address, or null when it is absent. */
export function pageParameter(name: string): string | null {
  return new URLSearchParams(location.search).get(name);
}

/** The base of every request address; empty means the page's own origin. */
export function controlAddress(): string {
  const given = pageParameter('control');
  if (given !== null) return given.endsWith('/') ? given.slice(0, -1) : given;
  return inApp() ? (currentStation.record?.url ?? '') : '';
}

/** The full address of an API path ("/api/…" or "/health"). */
export function stationAddress(path: string): string {
  return controlAddress() + path;
}

/**
 * The absolute form of the control address, without a trailing slash, so that
 * two spellings of one station compare equal.
 */
export function absoluteControlAddress(): string {
  return absolute(controlAddress() || location.origin);
}

/** The station's host and port, as a person reads it in a sentence. */
export function stationHost(): string {
  return new URL(absoluteControlAddress()).host;
}

/** An address resolved against the page, without a trailing slash. */
export function absolute(address: string): string {
  return new URL(address, location.href).href.replace(/\/$/, '');
}
