// The station's reason for ending a sign-in, as the session-ended dialog
// leads with it. The dialog's heading already says the sign-in has ended and
// its text already asks for a new one, so the station's sentences saying the
// same are left out rather than read twice.

const SAID_BY_THE_DIALOG = [/^your sign-in has ended\.?$/i, /^sign in again\.?$/i];

/** The reason to lead the dialog's text with, ending in a space, or "". */
export function endedReason(sentence: string): string {
  const kept = sentence
    .split(/(?<=[.!?])\s+/)
    .map((part) => part.trim())
    .filter((part) => part !== '' && !SAID_BY_THE_DIALOG.some((said) => said.test(part)));
  return kept.length === 0 ? '' : `${kept.join(' ')} `;
}
