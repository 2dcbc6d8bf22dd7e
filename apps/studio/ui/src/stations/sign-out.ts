// Signing this window out, from the account dialog or after the station has
// ended the sign-in. It leaves the station as every other way does, held
// keys first; the native side keeps the station's address, so the reload
// opens on the sign-in screen ready to sign in again.

import { leaveStation } from '../core/leaving';
import { signOut } from '../core/station-calls';

export function signOutAndReload(way: 'sign-out' | 'session ended'): Promise<void> {
  return leaveStation({ way, changeBook: signOut });
}
