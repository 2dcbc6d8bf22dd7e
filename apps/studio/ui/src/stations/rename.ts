// Renaming a station on this computer only; the station's own name is not
// touched.

import { renameStation } from '../core/book-calls';
import { stations } from './stations.svelte';

/** Sends the name as typed; answers the hint to show under the field. */
export async function renameEntry(id: string, label: string): Promise<string> {
  try {
    stations.list = await renameStation(id, label);
    return label.trim() !== '' ? 'Saved.' : 'The station’s own name is used.';
  } catch (failure) {
    stations.problem = typeof failure === 'string' && failure !== '' ? failure : failure instanceof Error ? failure.message : 'Something went wrong. Try again.';
    return '';
  }
}
