// The studio event stream: one long request that the station answers with a
// snapshot of the whole studio whenever something changes. The loop keeps it
// open for the life of the window, reconnecting a second after any end or
// failure, and reports how the link stands.

import { stationAddress } from './control-address';
import { FrameReader } from './event-frames';
import { signInEnded } from './leaving';
import { requestHeaders, send } from './station-client';

export type LinkState = 'connecting' | 'live' | 'lost';

/** Told each link state with its reason (empty unless lost). */
export type LinkReport = (state: LinkState, why: string) => void;

export const STREAM_CLOSED = 'the control plane closed the stream';

/**
 * How long the stream may stay silent before it counts as lost. The station
 * sends a keep-alive at least every ten seconds, so a stream with nothing for
 * this long has stopped, even though no end ever arrived.
 */
const STALL_MS = 25_000;
const STREAM_STALLED = `The station has sent nothing for ${STALL_MS / 1000} seconds.`;

const EVENTS_PATH = '/api/v1/studio/events';
const RECONNECT_MS = 1000;

function messageOf(failure: unknown): string {
  if (typeof failure === 'object' && failure !== null && 'message' in failure) return String(failure.message);
  return String(failure);
}

async function refusalOf(answer: Response): Promise<string> {
  try {
    const body: unknown = JSON.parse(await answer.text());
    const error = (body as { error?: unknown } | null)?.error;
    if (typeof error === 'string' && error !== '') return error;
  } catch {
    // No sentence in the body: the status line says what there is to say.
  }
  return `${answer.status} ${answer.statusText}`.trim();
}

// The next read of the body, or null when nothing arrives within STALL_MS.
// One timer runs per read and goes as soon as any byte does, a keep-alive
// comment included.
async function readWithin(reader: ReadableStreamDefaultReader<Uint8Array>): Promise<ReadableStreamReadResult<Uint8Array> | null> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const silence = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), STALL_MS);
  });
  try {
    return await Promise.race([reader.read(), silence]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Starts the loop: `handler` gets each snapshot, `report` each link state.
 * Returns the stop function; a stopped loop never reports again.
 */
export function startStudioEvents(handler: (snapshot: unknown) => void, report: LinkReport): () => void {
  let stopped = false;
  let stalled = false;
  let request: AbortController | null = null;
  let wake: (() => void) | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  function pause(): Promise<void> {
    return new Promise((resolve) => {
      wake = resolve;
      timer = setTimeout(resolve, RECONNECT_MS);
    });
  }

  // One connection, from request to end. Answers false when the loop must
  // end for good.
  async function follow(abort: AbortController): Promise<boolean> {
    const address = stationAddress(EVENTS_PATH);
    const answer = await send(address, { headers: requestHeaders(address, false), signal: abort.signal });
    if (stopped) return false;
    if (!answer.ok || !answer.body) {
      const why = await refusalOf(answer);
      // A window whose sign-in has ended must not knock on the station every
      // second; it waits for the user to sign in again.
      if (!signInEnded()) throw new Error(why);
      if (!stopped) report('lost', why);
      return false;
    }
    // After a stall, an answer head alone proves nothing: a station that
    // stalled once may answer and stall again, and the chip must not flip to
    // Connected every 25 seconds. Such a link is live from its first byte.
    if (!stalled) report('live', '');
    const reader = answer.body.getReader();
    // Reads end anywhere, also inside a character; the decoder keeps the
    // first bytes of a split character until the rest arrives.
    const decoder = new TextDecoder();
    const frames = new FrameReader();
    for (;;) {
      const read = await readWithin(reader);
      if (stopped) return false;
      // A silent stream fails like a broken one: the request behind it is
      // aborted and the loop reconnects.
      if (read === null) {
        stalled = true;
        throw new Error(STREAM_STALLED);
      }
      const { done, value } = read;
      if (done) break;
      if (stalled) {
        stalled = false;
        report('live', '');
      }
      for (const payload of frames.push(decoder.decode(value, { stream: true }))) {
        handler(JSON.parse(payload));
        if (stopped) return false;
      }
    }
    report('lost', STREAM_CLOSED);
    return true;
  }

  async function run(): Promise<void> {
    while (!stopped) {
      const abort = new AbortController();
      request = abort;
      if (!stalled) report('connecting', '');
      let again = true;
      try {
        again = await follow(abort);
      } catch (failure) {
        if (stopped) return;
        report('lost', messageOf(failure));
      } finally {
        // Whatever ended this connection, the request behind it ends too.
        abort.abort();
      }
      if (!again || stopped) return;
      await pause();
    }
  }

  void run();
  return () => {
    stopped = true;
    request?.abort();
    clearTimeout(timer);
    wake?.();
  };
}
