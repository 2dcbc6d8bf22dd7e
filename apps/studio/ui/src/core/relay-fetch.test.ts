import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke, invokeRaw } from './bridge-core';
import { currentStation } from './current-station.svelte';
import { runResets, setSignInEndedHandler, signInEnded } from './leaving';
import type { Head } from './relay-fetch';
import { commandPost, jsonRequest, send } from './station-client';

// The native core is played at the bridge's edge; the channels are real, and
// their messages arrive through the hook native code calls.
vi.mock('./bridge-core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./bridge-core')>()),
  invoke: vi.fn(),
  invokeRaw: vi.fn(),
}));

const invokeMock = vi.mocked(invoke);
const invokeRawMock = vi.mocked(invokeRaw);

interface Relayed {
  headers: Record<string, string>;
  bytes: Uint8Array;
  answer: (head: Partial<Head>) => void;
  refuse: (sentence: string) => void;
  bytesOut: (text: string) => void;
  end: (message?: string) => void;
}

// Each station_fetch waits until the test answers it, as the relay does.
let relayed: Relayed[] = [];

beforeEach(() => {
  relayed = [];
  vi.stubGlobal('location', new URL('tarnwell://studio.invalid/'));
  currentStation.set({ id: 's2', url: 'https://kestrel.radio.example', kept: 'keychain', current: true });
  setSignInEndedHandler(null);
  runResets();
  invokeMock.mockResolvedValue(null);
  invokeRawMock.mockImplementation(
    (_name, bytes, headers) =>
      new Promise((resolve, reject) => {
        const channel = Number(headers['x-station-channel']?.replace('__CHANNEL__:', ''));
        const deliver = (kind: 'bytes' | 'json', data: string) => window.__tarnwell?.deliver?.(channel, kind, data);
        relayed.push({
          headers,
          bytes,
          answer: (head) => resolve({ id: 7, status: 200, status_text: 'OK', content_type: null, ...head }),
          refuse: reject,
          bytesOut: (text) => deliver('bytes', btoa(text)),
          end: (message = '{"end":true}') => deliver('json', message),
        });
      }) as never,
  );
});

function lastRequest(): Relayed {
  const request = relayed.at(-1);
  if (!request) throw new Error('nothing was relayed');
  return request;
}

async function relayedRequest(): Promise<Relayed> {
  await vi.waitFor(() => expect(relayed.length).toBeGreaterThan(0), { interval: 1 });
  return lastRequest();
}

function stops(): unknown[] {
  return invokeMock.mock.calls.filter(([name]) => name === 'station_stop').map(([, args]) => args);
}

describe('the relay request', () => {
  it('names the station, method, path and channel, and sends the body as bytes', async () => {
    const answered = commandPost('/api/v1/desk/commands', { op: 'dump' });
    const request = await relayedRequest();

    expect(request.headers).toEqual({
      'x-station-id': 's2',
      'x-station-method': 'POST',
      'x-station-path': '/api/v1/desk/commands',
      'x-station-channel': expect.stringMatching(/^__CHANNEL__:\d+$/),
      'x-station-content-type': 'application/json',
    });
    expect(new TextDecoder().decode(request.bytes)).toBe('{"op":"dump"}');

    request.answer({ content_type: 'application/json' });
    request.bytesOut('{"now_ms":5}');
    request.end();
    await expect(answered).resolves.toEqual({ now_ms: 5 });
  });

  it('sends a GET as zero bytes with no content type', async () => {
    void send('https://kestrel.radio.example/health');
    const request = await relayedRequest();
    expect(request.headers['x-station-method']).toBe('GET');
    expect(request.headers['x-station-path']).toBe('/health');
    expect(request.headers).not.toHaveProperty('x-station-content-type');
    expect(request.bytes.length).toBe(0);
  });

  it('sends bare paths as they are when there is no current station', async () => {
    currentStation.set(null);
    void jsonRequest('GET', '/api/v1/sessions/me');
    const request = await relayedRequest();
    expect(request.headers['x-station-id']).toBe('');
    expect(request.headers['x-station-path']).toBe('/api/v1/sessions/me');
  });

  it('fails with the relay’s sentence when the relay refuses', async () => {
    const answered = send('https://kestrel.radio.example/api/v1/studio');
    (await relayedRequest()).refuse('That station is not the current one.');
    await expect(answered).rejects.toThrow('That station is not the current one.');
  });
});

describe('the relayed answer', () => {
  it('carries the head’s status, text and type, and the streamed body', async () => {
    const answered = send('https://kestrel.radio.example/api/v1/shows');
    const request = await relayedRequest();
    request.answer({ status: 201, status_text: 'Created', content_type: 'application/json' });
    request.bytesOut('{"shows":');
    request.bytesOut('[]}');
    request.end();

    const answer = await answered;
    expect([answer.status, answer.statusText, answer.headers.get('content-type')]).toEqual([
      201,
      'Created',
      'application/json',
    ]);
    expect(await answer.text()).toBe('{"shows":[]}');
  });

  it('keeps a body that arrives before the head', async () => {
    const answered = send('https://kestrel.radio.example/health');
    const request = await relayedRequest();
    request.bytesOut('{"version":"1.1.0"}');
    request.end();
    request.answer({});

    expect(await (await answered).text()).toBe('{"version":"1.1.0"}');
  });

  it('has no content type when the station sent none', async () => {
    const answered = send('https://kestrel.radio.example/health');
    const request = await relayedRequest();
    request.answer({ content_type: null });
    request.end();
    expect((await answered).headers.has('content-type')).toBe(false);
  });

  it('fails the body with the sentence of an error message', async () => {
    const answered = send('https://kestrel.radio.example/api/v1/studio/events');
    const request = await relayedRequest();
    request.answer({});
    request.bytesOut('data: {}');
    request.end('{"error":"The station closed the connection."}');
    await expect((await answered).text()).rejects.toThrow('The station closed the connection.');
  });

  it.each([204, 304])('has no body for a %i even when the channel carries bytes', async (status) => {
    const answered = send('https://kestrel.radio.example/api/v1/carts');
    const request = await relayedRequest();
    request.bytesOut('stale');
    request.answer({ status });
    request.bytesOut('more');
    request.end();
    const answer = await answered;
    expect(answer.body).toBeNull();
    expect(await answer.text()).toBe('');
  });

  it('turns the relay’s sign-in-ended answer into the ended sentence', async () => {
    const handler = vi.fn(() => true);
    setSignInEndedHandler(handler);
    const answered = jsonRequest('GET', '/api/v1/sessions/me');
    const request = await relayedRequest();
    request.answer({ status: 401, status_text: 'Unauthorized', content_type: 'application/json' });
    request.bytesOut('{"error":"Your sign-in has ended. Sign in again."}');
    request.end();

    await expect(answered).rejects.toMatchObject({ status: 401, message: 'Your sign-in has ended. Sign in again.' });
    expect(handler).toHaveBeenCalledWith('Your sign-in has ended. Sign in again.');
    expect(signInEnded()).toBe(true);
  });
});

describe('stopping a relayed request', () => {
  it('stops the request once when the caller aborts after the head', async () => {
    const abort = new AbortController();
    const answered = send('https://kestrel.radio.example/api/v1/studio/events', { signal: abort.signal });
    const request = await relayedRequest();
    request.answer({ id: 41 });
    const answer = await answered;
    request.bytesOut(': connected\n\n');

    abort.abort();
    abort.abort();
    await answer.body?.cancel().catch(() => undefined);

    expect(stops()).toEqual([{ id: 41 }]);
  });

  it('fails the body read with the stop sentence', async () => {
    const abort = new AbortController();
    const answered = send('https://kestrel.radio.example/api/v1/studio/events', { signal: abort.signal });
    const request = await relayedRequest();
    request.answer({ id: 42 });
    const reader = (await answered).body!.getReader();
    abort.abort();
    await expect(reader.read()).rejects.toThrow('The request was stopped.');
  });

  it('fails at once when aborted before the head, and stops the request when its id comes', async () => {
    const abort = new AbortController();
    const answered = send('https://kestrel.radio.example/api/v1/studio/events', { signal: abort.signal });
    const request = await relayedRequest();

    abort.abort();
    await expect(answered).rejects.toMatchObject({ name: 'AbortError', message: 'The request was stopped.' });
    expect(stops()).toEqual([]);

    request.answer({ id: 43 });
    await vi.waitFor(() => expect(stops()).toEqual([{ id: 43 }]), { interval: 1 });
    request.bytesOut('late');
    request.end();
    expect(stops()).toEqual([{ id: 43 }]);
  });

  it('stops the request once when the reader cancels', async () => {
    const answered = send('https://kestrel.radio.example/api/v1/studio/events');
    const request = await relayedRequest();
    request.answer({ id: 44 });
    const answer = await answered;
    await answer.body?.cancel();
    request.bytesOut('ignored');
    await answer.body?.cancel();
    expect(stops()).toEqual([{ id: 44 }]);
  });

  it('stops nothing once the body has ended', async () => {
    const abort = new AbortController();
    const answered = send('https://kestrel.radio.example/health', { signal: abort.signal });
    const request = await relayedRequest();
    request.answer({ id: 45 });
    request.bytesOut('{}');
    request.end();
    expect(await (await answered).text()).toBe('{}');
    abort.abort();
    expect(stops()).toEqual([]);
  });
});
