// Letting go of everything held. Blur, hiding the window, a change of mode,
// leaving the station, and a session record that says the window is now
// preparing all end every talk this window began, whether it began on a key
// or on a button held down with the pointer.

import type { SessionRecord } from '../core/session.svelte';
import type { TalkPairs } from '../core/talk-pairs';
import type { DeskAction } from './actions';
import { talkRequest, type DeskRequest } from './desk-commands';
import type { KeyMap } from './key-map';

export interface Released {
  /** The releases of the desk's own talk pairs, to send as they are. */
  requests: DeskRequest[];
  /** Releases of held keys that other surfaces perform (the screener's talk to a caller). */
  others: DeskAction[];
}

export function releaseEverything(keys: KeyMap, pairs: TalkPairs): Released {
  const others = keys.releaseAll().filter((action) => action.type !== 'talk' && action.type !== 'talk-seat');
  const requests = pairs.takeAll().map((pair) => talkRequest(pair, false));
  return { requests, others };
}

/**
 * A session record that says the window is preparing ends every held key:
 * the station may have switched the window while a talk key was down, and
 * a preparing window must not keep talking on air.
 */
export function releasesHeldKeys(record: SessionRecord | null): boolean {
  return record?.preparing === true;
}
