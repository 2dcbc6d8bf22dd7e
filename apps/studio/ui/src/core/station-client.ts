// StationClient: the interface's only way to the station's HTTP API. It
// builds each address, attaches the credentials the interface holds, sends by
// the path that fits the setting, and turns failed answers into errors whose
// message is the sentence to show. It never retries: callers decide what a
// failure means.

import { tokenFor } from './access-token';
import { CHANGING_STATION, isChangingStation } from './changing-station';
import { stationAddress } from './control-address';
import { inApp } from './in-app';
import { noticeSignInEnded } from './leaving';
import { relayFetch } from './relay-fetch';
import { CommandError, NOT_UNDERSTOOD, RequestError } from './station-errors';

type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

// The relay rejects with a plain sentence; an abort comes as a DOMException,
// which some engines do not make an Error. Callers read `message` either way.
function asError(failure: unknown): Error | DOMException {
  return failure instanceof Error || failure instanceof DOMException ? failure : new Error(String(failure));
}

/**
 * The fetch-shaped core: the relay in the app, the network in a browser, and
 * the sign-in-ended rule applied to every answer. The answer comes back
 * unread.
 */
export async function send(address: string, init: RequestInit = {}): Promise<Response> {
  if (isChangingStation()) throw new Error(CHANGING_STATION);
  let answer: Response;
  try {
    answer = inApp() ? await relayFetch(address, init) : await fetch(address, init);
  } catch (failure) {
    throw asError(failure);
  }
  await noticeSignInEnded(address, answer);
  return answer;
}

/** The headers of a request to this address: the token, and the JSON type. */
export function requestHeaders(address: string, json: boolean): Record<string, string> {
  const headers: Record<string, string> = {};
  const token = tokenFor(address);
  if (token !== null) headers['Authorization'] = `Bearer ${token}`;
  if (json) headers['Content-Type'] = 'application/json';
  return headers;
}

function sendJson(method: Method, path: string, body: unknown): Promise<Response> {
  const address = stationAddress(path);
  const hasBody = body !== undefined;
  return send(address, {
    method,
    headers: requestHeaders(address, hasBody),
    ...(hasBody ? { body: JSON.stringify(body) } : {}),
  });
}

/** The body as text, or null when it could not be read. */
async function textOf(answer: Response): Promise<string | null> {
  try {
    return await answer.text();
  } catch {
    return null;
  }
}

/** A refusal's body as an object; anything else reads as empty. */
function refusalBody(text: string): Record<string, unknown> {
  if (text === '') return {};
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

function stationWords(body: Record<string, unknown>): string | null {
  return typeof body.error === 'string' && body.error !== '' ? body.error : null;
}

function statusLine(answer: Response): string {
  return `${answer.status} ${answer.statusText}`.trim();
}

/**
 * A success answer's value. Empty text carries no value; text that cannot
 * be read or parsed is a fault, never an empty answer.
 */
function successValue(text: string | null, fail: () => Error): unknown {
  if (text === null) throw fail();
  if (text === '') return {};
  try {
    return JSON.parse(text);
  } catch {
    throw fail();
  }
}

/**
 * The request shape for sessions, staff, tokens, invitations, sources and
 * show keys. A 204 yields undefined.
 */
export async function jsonRequest<T = unknown>(method: Method, path: string, body?: unknown): Promise<T | undefined> {
  const answer = await sendJson(method, path, body);
  if (answer.status === 204) return undefined;
  const text = await textOf(answer);
  if (!answer.ok) {
    const data = refusalBody(text ?? '');
    const trimmed = (text ?? '').trim();
    const message =
      stationWords(data) ??
      (!trimmed.startsWith('{') && trimmed !== '' ? trimmed.slice(0, 200) : statusLine(answer));
    throw new RequestError(message, answer.status, typeof data.field === 'string' ? data.field : null, data);
  }
  return successValue(text, () => new RequestError(NOT_UNDERSTOOD, answer.status, null, {})) as T;
}

async function commandAnswer(answer: Response): Promise<unknown> {
  const text = await textOf(answer);
  if (!answer.ok) throw new CommandError(stationWords(refusalBody(text ?? '')) ?? statusLine(answer), answer.status);
  return successValue(text, () => new CommandError(NOT_UNDERSTOOD, answer.status));
}

/** The shape of the studio commands: a POST whose answer is usually a snapshot. */
export async function commandPost<T = unknown>(path: string, body: unknown): Promise<T> {
  return (await commandAnswer(await sendJson('POST', path, body))) as T;
}

/** The shape of the show and schedule calls: a command post for any method. */
export async function plainCall<T = unknown>(method: Method, path: string, body?: unknown): Promise<T | undefined> {
  const answer = await sendJson(method, path, body);
  if (answer.status === 204) return undefined;
  return (await commandAnswer(answer)) as T;
}

/**
 * The shape of downloads and uploads: bytes or a file out, any answer back.
 * A failure is a CommandError in the station's words; a success comes back
 * unread for the caller to take as it needs.
 */
export async function transfer(
  method: Method,
  path: string,
  body?: BodyInit,
  contentType?: string,
): Promise<Response> {
  const address = stationAddress(path);
  const headers = requestHeaders(address, false);
  if (contentType !== undefined) headers['Content-Type'] = contentType;
  const answer = await send(address, { method, headers, ...(body !== undefined ? { body } : {}) });
  if (answer.ok) return answer;
  const text = await textOf(answer);
  throw new CommandError(stationWords(refusalBody(text ?? '')) ?? statusLine(answer), answer.status);
}
