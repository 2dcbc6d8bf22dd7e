// Changing the signed-in person's password: the checks made before anything
// is sent, and the request. The station checks again and its refusals name
// the field at fault.

import { jsonRequest } from '../core/station-client';

export type PasswordField = 'current' | 'new';

export type PasswordErrors = Partial<Record<PasswordField, string>>;

const MIN_LENGTH = 10;
const MAX_LENGTH = 256;

/** The form's checks; every failing field has its sentence. */
export function checkPasswordChange(current: string, next: string, username: string): PasswordErrors {
  const errors: PasswordErrors = {};
  if (current === '') errors.current = 'Enter your current password.';
  // Lengths are counted in code points, so that a word in any script, or an
  // emoji, counts as the characters a person sees.
  const length = Array.from(next).length;
  if (length === 0) errors.new = 'Enter a password.';
  else if (length < MIN_LENGTH) errors.new = 'A password is at least 10 characters. Any characters count; a few words work well.';
  else if (length > MAX_LENGTH) errors.new = 'A password is up to 256 characters.';
  else if (username.trim() !== '' && next.toLowerCase() === username.trim().toLowerCase()) {
    errors.new = 'The password cannot be the username.';
  }
  return errors;
}

/** Asks the station for the new password; rejects with the station's refusal. */
export async function changePassword(current: string, next: string): Promise<void> {
  await jsonRequest('POST', '/api/v1/sessions/me/password', { current, new: next });
}
