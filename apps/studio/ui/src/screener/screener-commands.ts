// What the Screener tab sends: the screener's commands on the queue, the
// talk to a caller, and the chat's modes. Each answer is a studio snapshot,
// applied when it is newer than the one in force; a refusal is the window's
// "Not done" note in the station's sentence, and a 409 has the session
// record read again, since the station may have made this window prepare.

import { applyCommandAnswer } from '../core/apply-snapshot';
import { notes } from '../core/notes.svelte';
import { loadSession } from '../core/session.svelte';
import { CommandError } from '../core/station-errors';
import { commandPost } from '../core/station-client';
import { DESK_COMMANDS, talkBody, type TalkPair } from '../core/talk-pairs';

export const SCREENER_COMMANDS = '/api/v1/screener/commands';
export const CHAT_MODES = '/api/v1/chat/modes';

export type ScreenerOp = 'screen' | 'send' | 'back' | 'drop' | 'release';

function sentence(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/**
 * Posts one command and applies its answer. Resolves true when the station
 * did it; a refusal is told under `title` and resolves false.
 */
export async function post(path: string, body: Record<string, unknown>, title = 'Not done'): Promise<boolean> {
  try {
    applyCommandAnswer(await commandPost(path, body));
    return true;
  } catch (failure) {
    notes.showNote('warning', title, sentence(failure));
    if (failure instanceof CommandError && failure.status === 409) void loadSession();
    return false;
  }
}

export function screenerCommand(op: ScreenerOp, identity: string): Promise<boolean> {
  return post(SCREENER_COMMANDS, { op, identity });
}

/** Saves the screening fields; rejects after telling "Not saved", so the fields keep the text. */
export async function saveNotes(identity: string, fields: { line: string; note: string; name_on_air: string }): Promise<void> {
  const done = await post(SCREENER_COMMANDS, { op: 'notes', identity, ...fields }, 'Not saved');
  if (!done) throw new Error('Not saved');
}

export function talk(pair: TalkPair, on: boolean): Promise<boolean> {
  return post(DESK_COMMANDS, talkBody(pair, on));
}
