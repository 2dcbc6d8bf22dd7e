// Whether the selected caller may go to the desk. The button, the P key and
// the message's "Send {name} again" all ask here, so that none of them sends
// a caller the button would not.

import type { QueueCaller } from '../core/snapshot';
import { dropped, messageName } from './caller-words';
import { possessive } from '../core/names';

export interface SendButton {
  label: 'Send to desk' | 'Send again';
  /** Why it is off, as its title and as the note a key press gets; null while it works. */
  off: string | null;
}

export const SELECT_FIRST = 'Select a caller first (↑ ↓ or 1 to 9).';

export function sendButton(caller: QueueCaller | null): SendButton {
  const label = caller?.declined ? 'Send again' : 'Send to desk';
  if (caller === null) return { label, off: SELECT_FIRST };
  if (dropped(caller)) return { label, off: `${possessive(messageName(caller))} link dropped, so they cannot go to the desk.` };
  if (caller.consent === null) return { label, off: 'No consent to record on file' };
  return { label, off: null };
}
