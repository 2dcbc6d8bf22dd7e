// The page's half of the command bridge to the app's native core. The rest
// of the interface reaches it only through the lazy loader in bridge.ts, so
// a browser tab that never calls a command never loads it.
//
// A command is a POST to /ipc/{name} on the page's own origin. A 200 answer
// carries the JSON result; any other status carries the one sentence of the
// failure as plain text. Every failure reaches the caller as a plain string,
// so callers can show it unchanged.

import { decodeBase64 } from './base64';

/** What native code says a channel message holds. */
type MessageKind = 'bytes' | 'json';

/** Delivers one channel message; false when no open channel has that id. */
type Deliver = (id: number, kind: MessageKind, data: string) => boolean;

declare global {
  interface Window {
    __tarnwell?: { deliver?: Deliver; closing?: () => Promise<void> };
  }
}

const CHANNEL_PREFIX = '__CHANNEL__:';

// Each open channel's way to take a message, by the channel's id.
const open = new Map<number, (message: unknown) => void>();
let lastChannelId = 0;

/**
 * An ordered stream of messages from native code to one call. Bytes arrive
 * as a Uint8Array, JSON as the parsed value. Messages that come before the
 * owner sets `onmessage` wait in order rather than being lost.
 */
export class Channel<T = unknown> {
  readonly id: number;
  #handler: ((message: T) => void) | null = null;
  #waiting: T[] = [];

  constructor() {
    this.id = ++lastChannelId;
    open.set(this.id, (message) => this.#take(message as T));
  }

  get onmessage(): ((message: T) => void) | null {
    return this.#handler;
  }

  set onmessage(handler: ((message: T) => void) | null) {
    this.#handler = handler;
    while (this.#handler && this.#waiting.length > 0) {
      this.#hand(this.#waiting.shift() as T);
    }
  }

  /** Stops taking messages; later deliveries report the channel unknown. */
  close(): void {
    open.delete(this.id);
    this.#waiting = [];
  }

  /** The reference native code knows this channel by. */
  toJSON(): string {
    return CHANNEL_PREFIX + this.id;
  }

  #take(message: T): void {
    if (this.#handler && this.#waiting.length === 0) this.#hand(message);
    else this.#waiting.push(message);
  }

  #hand(message: T): void {
    // A faulty consumer must not break the order of the messages after it,
    // nor make native code think the page has gone.
    try {
      this.#handler?.(message);
    } catch (error) {
      reportError(error);
    }
  }
}

function decode(kind: MessageKind, data: string): unknown {
  if (kind === 'bytes') return decodeBase64(data);
  try {
    return JSON.parse(data);
  } catch {
    // Handing on the text keeps a stream that ends with a malformed message
    // from waiting forever; the consumer decides what it means.
    return data;
  }
}

/** The hook native code calls for every channel message, in order. */
const deliver: Deliver = (id, kind, data) => {
  const take = open.get(Number(id));
  if (!take) return false;
  take(decode(kind, data));
  return true;
};

window.__tarnwell = { ...window.__tarnwell, deliver };

/**
 * Names what native code awaits before the window closes: the page's own
 * leave, which lets go of every key held at the station. Null takes it back.
 */
export function answerWindowClosing(leave: (() => Promise<void>) | null): void {
  const { closing: _taken, ...rest } = window.__tarnwell ?? {};
  window.__tarnwell = leave ? { ...rest, closing: leave } : rest;
}

async function failureText(response: Response): Promise<string> {
  const text = await response.text().catch(() => '');
  return text.trim() || `${response.status} ${response.statusText}`.trim();
}

async function post(
  name: string,
  body: Uint8Array<ArrayBuffer>,
  headers: Record<string, string>,
): Promise<unknown> {
  let response: Response;
  try {
    // The body is always bytes: WebKitGTK's scheme handler crashes on a Blob.
    response = await fetch('/ipc/' + name, { method: 'POST', headers, body });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  if (response.status !== 200) throw await failureText(response);
  const text = await response.text();
  if (text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    throw `the answer to ${name} is not JSON`;
  }
}

/**
 * Invokes one native command with named arguments. Resolves with its result;
 * rejects with the failure's sentence as a string.
 */
export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  const body = new TextEncoder().encode(JSON.stringify(args ?? {}));
  return post(name, body, { 'content-type': 'application/json' }) as Promise<T>;
}

/**
 * Invokes one native command with raw bytes and its parameters as headers,
 * as the station relay takes them. Answers like invoke().
 */
export function invokeRaw<T = unknown>(
  name: string,
  bytes: Uint8Array<ArrayBuffer>,
  headers: Record<string, string>,
): Promise<T> {
  return post(name, bytes, headers) as Promise<T>;
}
