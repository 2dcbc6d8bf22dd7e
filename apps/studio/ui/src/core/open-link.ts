// Links to the web must open in the user's own browser, never inside the
// app's window, and only ordinary web addresses are opened at all.

import { invoke } from './bridge';
import { inApp } from './in-app';

function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url.trim());
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

/** Opens an http or https address outside; false when it was not opened. */
export async function openLink(url: string): Promise<boolean> {
  if (!isWebAddress(url)) return false;
  if (!inApp()) {
    // Without an opener or referrer the new tab cannot reach back into
    // the studio or learn its address.
    window.open(url, '_blank', 'noopener,noreferrer');
    return true;
  }
  try {
    await invoke('open_link', { url });
    return true;
  } catch {
    return false;
  }
}
