// What each desk action sends to the station. The bodies are records, so a
// decision can be looked at before anything goes out; `sendRequest` is the
// one place that hands them to StationClient.

import { commandPost, jsonRequest } from '../core/station-client';
import { DESK_COMMANDS, talkBody, type TalkPair } from '../core/talk-pairs';

export const SCREENER_COMMANDS = '/api/v1/screener/commands';
export const PASSES_END = '/api/v1/passes/end';
export const PLAYOUT_RESTART = '/api/v1/playout/restart';

/**
 * A request to the station. Command posts answer with a studio snapshot
 * (the restart answers with its words instead); a JSON request answers with
 * whatever it has, often nothing.
 */
export type DeskRequest =
  | { shape: 'command'; path: string; body: Record<string, unknown> }
  | { shape: 'json'; path: string };

function desk(body: Record<string, unknown>): DeskRequest {
  return { shape: 'command', path: DESK_COMMANDS, body };
}

function screener(body: Record<string, unknown>): DeskRequest {
  return { shape: 'command', path: SCREENER_COMMANDS, body };
}

export type KeyOp = 'on_air' | 'cue' | 'mute';

/** Puts a source on air, in the headphones or out of every mix, or takes it back. */
export function keyCommand(op: KeyOp, identity: string, on: boolean): DeskRequest {
  return desk({ op, identity, on });
}

/** What a talk pair's press or release sends. */
export function talkRequest(pair: TalkPair, on: boolean): DeskRequest {
  return desk(talkBody(pair, on));
}

export function dump(): DeskRequest {
  return desk({ op: 'dump' });
}

export function picture(mode: 'auto' | 'slate'): DeskRequest {
  return desk({ op: 'picture', mode });
}

/** Takes a caller from the queue to the desk. */
export function sendCaller(identity: string): DeskRequest {
  return screener({ op: 'send', identity });
}

export function dropCaller(identity: string): DeskRequest {
  return screener({ op: 'drop', identity });
}

export function declineCaller(identity: string, reason: string): DeskRequest {
  return screener({ op: 'decline', identity, reason });
}

/** Ends someone's pass to the room. */
export function endPass(identity: string): DeskRequest {
  return { shape: 'command', path: PASSES_END, body: { identity } };
}

/** Turns a host's show key away for the rest of today's show. */
export function disconnect(key: string): DeskRequest {
  return { shape: 'json', path: `/api/v1/sources/${encodeURIComponent(key)}/disconnect` };
}

export function restartPlayout(): DeskRequest {
  return { shape: 'command', path: PLAYOUT_RESTART, body: {} };
}

/** Sends a request through StationClient; a failure rejects with the error to show. */
export async function sendRequest(request: DeskRequest): Promise<unknown> {
  if (request.shape === 'command') return commandPost(request.path, request.body);
  return jsonRequest('POST', request.path);
}
