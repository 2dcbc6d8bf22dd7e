// The access token of a browser tab. A station hands it over in the page's
// `token` parameter; the tab keeps it in session storage so that it survives
// navigation. In the app there is never one: the native relay attaches the
// station's credentials itself.
//
// The token is kept together with the station address it arrived for and is
// only ever sent there. A later `control` parameter that names another
// address must not be able to collect it, and it leaves the address bar as
// soon as it is read, so that it is not copied, bookmarked or shared with the
// address.

import { readStored, storageKeys, writeStored } from './browser-storage';
import { absolute, absoluteControlAddress, pageParameter } from './control-address';
import { inApp } from './in-app';

interface KeptToken {
  token: string;
  /** The absolute control address the token was given for. */
  address: string;
}

function parse(text: string | null): KeptToken | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== 'object' || value === null) return null;
    const { token, address } = value as Record<string, unknown>;
    return typeof token === 'string' && token !== '' && typeof address === 'string' ? { token, address } : null;
  } catch {
    return null;
  }
}

/** Moves a `token` parameter from the address bar into session storage. */
export function takeTokenFromAddress(): void {
  if (inApp()) return;
  const token = pageParameter('token');
  if (token === null) return;
  const address = parsedOrNull(absoluteControlAddress);
  if (token !== '' && address !== null) {
    const kept: KeptToken = { token, address };
    writeStored(storageKeys.token, JSON.stringify(kept));
  }
  const url = new URL(location.href);
  url.searchParams.delete('token');
  history.replaceState(history.state, '', url.href);
}

/** The token to send with a request to this address, or null. */
export function tokenFor(address: string): string | null {
  if (inApp()) return null;
  takeTokenFromAddress();
  const kept = parse(readStored(storageKeys.token));
  if (!kept) return null;
  const target = parsedOrNull(() => absolute(address));
  return target !== null && (target + '/').startsWith(kept.address + '/') ? kept.token : null;
}

// An address that does not parse belongs to no station, so it gets no token.
function parsedOrNull(resolve: () => string): string | null {
  try {
    return resolve();
  } catch {
    return null;
  }
}
