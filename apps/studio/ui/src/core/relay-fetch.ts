// The app's way to the station: every request goes through the native relay,
// which adds the station's credentials. The relay answers the response head
// at once and streams the body over a progress channel; this module turns the
// two into an ordinary fetch answer.

import { loadBridge } from './bridge';
import type { Channel } from './bridge-core';
import { currentStation } from './current-station.svelte';

/** The relay's response head. */
export interface Head {
  id: number;
  status: number;
  status_text: string;
  content_type: string | null;
}

const STOPPED = 'The request was stopped.';

// Statuses whose answers have no body, whatever the channel carries.
const NO_BODY = new Set([204, 205, 304]);

function stoppedError(): DOMException {
  return new DOMException(STOPPED, 'AbortError');
}

function isBytes(message: unknown): message is Uint8Array | ArrayBuffer | number[] {
  return (
    message instanceof Uint8Array ||
    Object.prototype.toString.call(message) === '[object ArrayBuffer]' ||
    (Array.isArray(message) && message.every((n) => typeof n === 'number'))
  );
}

function endError(message: unknown): string | null {
  let end = message;
  if (typeof end === 'string') {
    try {
      end = JSON.parse(end);
    } catch {
      return null;
    }
  }
  const error = (end as { error?: unknown } | null)?.error;
  return typeof error === 'string' ? error : null;
}

async function bodyBytes(body: BodyInit | null | undefined): Promise<Uint8Array<ArrayBuffer>> {
  if (body === undefined || body === null) return new Uint8Array(0);
  if (typeof body === 'string') return new TextEncoder().encode(body);
  if (ArrayBuffer.isView(body)) {
    const copy = new Uint8Array(body.byteLength);
    copy.set(new Uint8Array(body.buffer, body.byteOffset, body.byteLength));
    return copy;
  }
  // Byte buffers, blobs, files and the rest are read whole.
  return new Uint8Array(await new Response(body).arrayBuffer());
}

/**
 * One relayed answer's body. The channel's handler is attached when the
 * channel is made, because a small body can arrive before the head does;
 * messages wait here until the head says what to do with them.
 */
class RelayedBody {
  #head: Head | null = null;
  #waiting: unknown[] = [];
  #ended = false;
  #stopAsked = false;
  #stopSent = false;
  #controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  readonly #channel: Channel;
  readonly #stop: (id: number) => void;

  constructor(channel: Channel, stop: (id: number) => void) {
    this.#channel = channel;
    this.#stop = stop;
    channel.onmessage = (message) => this.#take(message);
  }

  /** The head has come: the answer it describes, with its body to follow. */
  answer(head: Head): Response {
    this.#head = head;
    if (this.#stopAsked) this.#sendStop();
    const body = NO_BODY.has(head.status)
      ? null
      : new ReadableStream<Uint8Array>({
          start: (controller) => {
            this.#controller = controller;
          },
          cancel: () => this.#cancel(),
        });
    const headers = new Headers();
    if (head.content_type) headers.set('content-type', head.content_type);
    const waiting = this.#waiting;
    this.#waiting = [];
    for (const message of waiting) this.#handle(message);
    return new Response(body, { status: head.status, statusText: head.status_text, headers });
  }

  /** The relay refused the request: nothing more will come. */
  refused(): void {
    this.#finish();
  }

  /** The caller aborted: the station stops sending and the body fails. */
  abort(): void {
    if (this.#ended) return;
    this.#finish();
    this.#controller?.error(stoppedError());
    this.#askStop();
  }

  #cancel(): void {
    if (this.#ended) return;
    this.#finish();
    this.#askStop();
  }

  #take(message: unknown): void {
    if (this.#ended) return;
    if (this.#head === null) this.#waiting.push(message);
    else this.#handle(message);
  }

  #handle(message: unknown): void {
    if (this.#ended) return;
    if (isBytes(message)) {
      this.#controller?.enqueue(message instanceof Uint8Array ? message : new Uint8Array(message));
      return;
    }
    this.#finish();
    const error = endError(message);
    if (error === null) this.#controller?.close();
    else this.#controller?.error(new Error(error));
  }

  #finish(): void {
    this.#ended = true;
    this.#waiting = [];
    this.#channel.close();
  }

  // Stopping needs the request's id, which only the head carries; a stop
  // asked for before then is sent as soon as it comes.
  #askStop(): void {
    this.#stopAsked = true;
    if (this.#head !== null) this.#sendStop();
  }

  #sendStop(): void {
    if (this.#stopSent || this.#head === null) return;
    this.#stopSent = true;
    this.#stop(this.#head.id);
  }
}

/** The path the relay is given: the address without the station's own address. */
function relayPath(address: string, stationUrl: string): string {
  return stationUrl !== '' && address.startsWith(stationUrl) ? address.slice(stationUrl.length) : address;
}

/** Sends one request through the native relay; shaped like fetch. */
export async function relayFetch(address: string, init: RequestInit = {}): Promise<Response> {
  const { signal } = init;
  const bridge = await loadBridge();
  const bytes = await bodyBytes(init.body);
  if (signal?.aborted) throw stoppedError();

  const station = currentStation.record;
  const channel = new bridge.Channel();
  const body = new RelayedBody(channel, (id) => {
    // A stop that fails finds the request already ended; nothing to report.
    bridge.invoke('station_stop', { id }).catch(() => undefined);
  });

  const headers: Record<string, string> = {
    'x-station-id': station?.id ?? '',
    'x-station-method': (init.method ?? 'GET').toUpperCase(),
    'x-station-path': relayPath(address, station?.url ?? ''),
    'x-station-channel': channel.toJSON(),
  };
  const contentType = new Headers(init.headers).get('content-type');
  if (contentType !== null) headers['x-station-content-type'] = contentType;

  return new Promise<Response>((resolve, reject) => {
    signal?.addEventListener(
      'abort',
      () => {
        body.abort();
        reject(stoppedError());
      },
      { once: true },
    );
    bridge
      .invokeRaw<Head>('station_fetch', bytes, headers)
      .then((head) => body.answer(head))
      .then(resolve, (error: unknown) => {
        body.refused();
        reject(error instanceof Error ? error : new Error(String(error)));
      });
  });
}
