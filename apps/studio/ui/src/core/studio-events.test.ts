import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runResets, setSignInEndedHandler } from './leaving';
import { startStudioEvents, type LinkState } from './studio-events';

const fetchMock = vi.fn<typeof fetch>();

interface OpenStream {
  send: (chunk: string | Uint8Array) => void;
  close: () => void;
  signal: AbortSignal | undefined;
}

let streams: OpenStream[] = [];
let reports: [LinkState, string][] = [];
let snapshots: unknown[] = [];
let stop: () => void = () => undefined;

// Each request for the stream gets a body the test writes to.
function answerWithStreams(): void {
  fetchMock.mockImplementation(async (_address, init) => {
    let controller!: ReadableStreamDefaultController<Uint8Array>;
    const body = new ReadableStream<Uint8Array>({ start: (c) => void (controller = c) });
    init?.signal?.addEventListener('abort', () => controller.error(new DOMException('aborted', 'AbortError')));
    streams.push({
      send: (chunk) => controller.enqueue(typeof chunk === 'string' ? new TextEncoder().encode(chunk) : chunk),
      close: () => controller.close(),
      signal: init?.signal ?? undefined,
    });
    return new Response(body, { status: 200 });
  });
}

function start(handler: (snapshot: unknown) => void = (s) => snapshots.push(s)): void {
  stop = startStudioEvents(handler, (state, why) => reports.push([state, why]));
}

async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('fetch', fetchMock);
  history.replaceState(null, '', '/');
  streams = [];
  reports = [];
  snapshots = [];
  setSignInEndedHandler(null);
  runResets();
});

afterEach(() => {
  stop();
  vi.useRealTimers();
});

describe('following the stream', () => {
  it('asks for the stream, goes live and hands over each snapshot', async () => {
    answerWithStreams();
    start();
    await settle();

    expect(String(fetchMock.mock.calls[0]?.[0])).toBe('/api/v1/studio/events');
    streams[0]?.send(': connected\n\ndata: {"now_ms":1}\n\n');
    streams[0]?.send('data: {"now_ms":2,');
    await settle();
    streams[0]?.send('"station":"Kestrel"}\n\n');
    await settle();

    expect(reports).toEqual([
      ['connecting', ''],
      ['live', ''],
    ]);
    expect(snapshots).toEqual([{ now_ms: 1 }, { now_ms: 2, station: 'Kestrel' }]);
  });

  it('reads a character whose bytes are split between two reads', async () => {
    answerWithStreams();
    start();
    await settle();
    const bytes = new TextEncoder().encode('data: {"station":"Radio Ĳsselmeer ☕"}\n\n');
    const cut = bytes.indexOf(0xe2) + 1;
    streams[0]?.send(bytes.slice(0, cut));
    await settle();
    streams[0]?.send(bytes.slice(cut));
    await settle();

    expect(snapshots).toEqual([{ station: 'Radio Ĳsselmeer ☕' }]);
  });
});

describe('losing the stream', () => {
  it('reports the end of the stream and comes back a second later', async () => {
    answerWithStreams();
    start();
    await settle();
    streams[0]?.close();
    await settle();

    expect(reports.at(-1)).toEqual(['lost', 'the control plane closed the stream']);
    await vi.advanceTimersByTimeAsync(999);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(reports.at(-1)).toEqual(['live', '']);
  });

  it('counts a snapshot that is not JSON as a failure, ending that request', async () => {
    answerWithStreams();
    start();
    await settle();
    streams[0]?.send('data: {"now_ms":\n\n');
    await settle();

    expect(reports.at(-1)?.[0]).toBe('lost');
    expect(reports.at(-1)?.[1]).not.toBe('');
    expect(streams[0]?.signal?.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it('reports a failing handler with its message', async () => {
    answerWithStreams();
    start(() => {
      throw new Error('the snapshot could not be applied');
    });
    await settle();
    streams[0]?.send('data: {}\n\n');
    await settle();
    expect(reports.at(-1)).toEqual(['lost', 'the snapshot could not be applied']);
  });

  it.each([
    ['the station’s sentence', 503, '{"error":"The desk is restarting."}', 'Service Unavailable', 'The desk is restarting.'],
    ['the status line', 502, '<html>bad gateway</html>', 'Bad Gateway', '502 Bad Gateway'],
  ])('gives a refusal’s reason as %s and tries again', async (_case, status, body, statusText, why) => {
    fetchMock.mockImplementation(async () => new Response(body, { status, statusText }));
    start();
    await settle();
    expect(reports).toEqual([
      ['connecting', ''],
      ['lost', why],
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it('reports a network failure with its message', async () => {
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    start();
    await settle();
    expect(reports.at(-1)).toEqual(['lost', 'Failed to fetch']);
  });

  it('ends for good when the sign-in has ended', async () => {
    setSignInEndedHandler(() => true);
    fetchMock.mockImplementation(async () => new Response('{"error":"Your sign-in has ended. Sign in again."}', { status: 401 }));
    start();
    await settle();
    await vi.advanceTimersByTimeAsync(5000);

    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(reports).toEqual([
      ['connecting', ''],
      ['lost', 'Your sign-in has ended. Sign in again.'],
    ]);
  });

  it('keeps trying after a 401 where the sign-in does not end, as in a browser', async () => {
    setSignInEndedHandler(() => false);
    fetchMock.mockImplementation(async () => new Response('{"error":"No such key."}', { status: 401 }));
    start();
    await vi.advanceTimersByTimeAsync(2000);
    expect(fetchMock).toHaveBeenCalledTimes(3);
  });
});

describe('a silent stream', () => {
  it('counts 25 seconds without a byte as a lost link, aborts the request and reconnects a second later', async () => {
    answerWithStreams();
    start();
    await settle();
    await vi.advanceTimersByTimeAsync(24_999);
    expect(reports.at(-1)).toEqual(['live', '']);
    expect(streams[0]?.signal?.aborted).toBe(false);

    await vi.advanceTimersByTimeAsync(1);
    expect(reports.at(-1)).toEqual(['lost', 'The station has sent nothing for 25 seconds.']);
    expect(streams[0]?.signal?.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(999);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it('keeps a stalled link lost across an answer that says nothing, and live again from its first byte', async () => {
    const stalled = ['lost', 'The station has sent nothing for 25 seconds.'];
    answerWithStreams();
    start();
    await settle();
    await vi.advanceTimersByTimeAsync(25_000 + 1000);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    // The second answer's head has come, but not a byte of its body.
    expect(reports.at(-1)).toEqual(stalled);

    await vi.advanceTimersByTimeAsync(25_000 + 1000);
    expect(fetchMock).toHaveBeenCalledTimes(3);
    expect(reports.filter(([state]) => state === 'live')).toHaveLength(1);
    expect(reports.at(-1)).toEqual(stalled);

    streams[2]?.send(': keep-alive\n\n');
    await settle();
    expect(reports.at(-1)).toEqual(['live', '']);
  });

  it.each([
    ['a snapshot', 'data: {"now_ms":1}\n\n'],
    ['a keep-alive comment', ': keep-alive\n\n'],
    ['part of a frame', 'data: {"now_'],
  ])('stays live while %s arrives within each 25 seconds, and counts from the last byte', async (_case, chunk) => {
    answerWithStreams();
    start();
    await settle();
    for (let beat = 0; beat < 3; beat++) {
      await vi.advanceTimersByTimeAsync(24_000);
      streams[0]?.send(chunk);
      await settle();
    }
    expect(reports.at(-1)).toEqual(['live', '']);
    expect(fetchMock).toHaveBeenCalledTimes(1);

    await vi.advanceTimersByTimeAsync(24_999);
    expect(reports.at(-1)).toEqual(['live', '']);
    await vi.advanceTimersByTimeAsync(1);
    expect(reports.at(-1)).toEqual(['lost', 'The station has sent nothing for 25 seconds.']);
  });
});

describe('stopping', () => {
  it('aborts the request and never reports again', async () => {
    answerWithStreams();
    start();
    await settle();
    streams[0]?.send('data: {}\n\n');
    await settle();
    const before = reports.length;

    stop();
    await vi.advanceTimersByTimeAsync(5000);

    expect(streams[0]?.signal?.aborted).toBe(true);
    expect(reports.length).toBe(before);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it('says nothing of a silence that outlasts the stop', async () => {
    answerWithStreams();
    start();
    await settle();
    const before = reports.length;
    stop();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(reports.length).toBe(before);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it('stops while waiting to reconnect', async () => {
    answerWithStreams();
    start();
    await settle();
    streams[0]?.close();
    await settle();
    stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});
