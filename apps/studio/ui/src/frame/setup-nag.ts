// The reminder that the station's own setup is not finished. The setup is
// done in a browser on the station's own pages, so the reminder hands over
// the address rather than opening anything.

import { controlAddress } from '../core/control-address';
import { notes } from '../core/notes.svelte';
import { jsonRequest } from '../core/station-client';
import { studio } from '../core/studio.svelte';

const NOTE_MS = 15_000;

/** Reads what is still to set; only a pending setup leaves a list. */
export async function readSetup(): Promise<void> {
  try {
    const setup = await jsonRequest<{ status?: unknown; missing?: unknown }>('GET', '/api/v1/setup');
    const missing = Array.isArray(setup?.missing) ? setup.missing.filter((item) => typeof item === 'string') : [];
    studio.setupPending = setup?.status === 'pending' ? missing : null;
  } catch {
    // Without an answer there is nothing to remind of.
  }
}

export function setupAddress(): string {
  return `${controlAddress() || location.origin}/setup/`;
}

/** Copies the setup address and says where to go with it. */
export async function remindOfSetup(): Promise<void> {
  const address = setupAddress();
  try {
    await navigator.clipboard.writeText(address);
  } catch {
    // The note still names the address, for copying by hand.
  }
  const items = studio.setupPending ?? [];
  const still = items.length > 0 ? ` Still to set: ${items.join(', ')}.` : '';
  notes.showNote(
    'warning',
    'The station’s setup is not finished',
    `Open ${address} in your browser and sign in as an admin (the address is copied).${still}`,
    NOTE_MS,
  );
}
