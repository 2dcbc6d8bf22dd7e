// Signing this window out, from the account dialog or after the station has
// ended the sign-in. The native side keeps the station's address, so the
// reload opens on the sign-in screen ready to sign in again.

import { signOut } from '../core/station-calls';
import { reloadPage } from './reload';

export async function signOutAndReload(): Promise<void> {
  try {
    await signOut();
  } catch {
    // Ignored: the reload shows whatever the book now holds.
  }
  reloadPage();
}
