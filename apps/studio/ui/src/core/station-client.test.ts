import { beforeEach, describe, expect, it, vi } from 'vitest';
import { runResets, setSignInEndedHandler, signInEnded } from './leaving';
import { commandPost, jsonRequest, plainCall, transfer } from './station-client';
import { CommandError, RequestError } from './station-errors';

const fetchMock = vi.fn<typeof fetch>();

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
  sessionStorage.clear();
  history.replaceState(null, '', '/');
  setSignInEndedHandler(null);
  runResets();
});

function answer(status: number, body: BodyInit | null, statusText = ''): void {
  fetchMock.mockImplementation(async () => new Response(body, { status, statusText }));
}

function sent(call = 0): { url: string; headers: Headers; init: RequestInit } {
  const [url, init = {}] = fetchMock.mock.calls[call] ?? [];
  return { url: String(url), headers: new Headers(init.headers), init };
}

// A body that fails part-way, as a connection that drops mid-answer does.
function brokenBody(): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      controller.enqueue(new TextEncoder().encode('{"now_ms":'));
      controller.error(new Error('connection reset'));
    },
  });
}

describe('addresses and credentials', () => {
  it('sends to the page’s own origin by bare paths when no control address is given', async () => {
    answer(200, '{}');
    await jsonRequest('GET', '/api/v1/sessions/me');
    expect(sent().url).toBe('/api/v1/sessions/me');
    expect(sent().headers.has('authorization')).toBe(false);
  });

  it('takes one trailing slash off the control address', async () => {
    history.replaceState(null, '', '/?control=https://kestrel.radio.example/');
    answer(200, '{}');
    await jsonRequest('GET', '/health');
    expect(sent().url).toBe('https://kestrel.radio.example/health');
  });

  it('moves the token out of the address bar and sends it to its own station only', async () => {
    history.replaceState(null, '', '/?control=https://kestrel.radio.example/&token=tsi_abc&panel=all');
    answer(200, '{}');

    await jsonRequest('GET', '/api/v1/sessions/me');

    expect(location.search).toBe('?control=https%3A%2F%2Fkestrel.radio.example%2F&panel=all');
    expect(sent().headers.get('authorization')).toBe('Bearer tsi_abc');

    // Later in the same tab a page that names another station gets no token.
    history.replaceState(null, '', '/?control=https://elsewhere.example');
    await jsonRequest('GET', '/api/v1/sessions/me');
    expect(sent(1).url).toBe('https://elsewhere.example/api/v1/sessions/me');
    expect(sent(1).headers.has('authorization')).toBe(false);

    // Back on the station the token was given for, it is sent again.
    history.replaceState(null, '', '/?control=https://kestrel.radio.example');
    await jsonRequest('GET', '/api/v1/sessions/me');
    expect(sent(2).headers.get('authorization')).toBe('Bearer tsi_abc');
  });

  it('keeps a token given with no control address for the page’s own origin', async () => {
    history.replaceState(null, '', '/?token=DEMO-KEY');
    answer(200, '{}');
    await jsonRequest('GET', '/api/v1/sessions/me');
    history.replaceState(null, '', '/?control=http://localhost:30000');
    await jsonRequest('GET', '/api/v1/sessions/me');

    expect(sent(0).headers.get('authorization')).toBe('Bearer DEMO-KEY');
    expect(sent(1).headers.has('authorization')).toBe(false);
  });

  it('marks a JSON body with its type and sends it as JSON text', async () => {
    answer(200, '{"now_ms":1}');
    await commandPost('/api/v1/desk/commands', { op: 'on_air', identity: 'guest-1', on: true });
    const { init, headers } = sent();
    expect(init.method).toBe('POST');
    expect(headers.get('content-type')).toBe('application/json');
    expect(JSON.parse(String(init.body))).toEqual({ op: 'on_air', identity: 'guest-1', on: true });
  });
});

describe('a JSON request', () => {
  it('yields the parsed answer', async () => {
    answer(200, '{"kind":"station","role":"admin"}');
    await expect(jsonRequest('GET', '/api/v1/sessions/me')).resolves.toEqual({ kind: 'station', role: 'admin' });
  });

  it('yields nothing for a 204 and raises nothing', async () => {
    answer(204, null);
    await expect(jsonRequest('POST', '/api/v1/sessions/me/password', { current: 'a', new: 'b' })).resolves.toBeUndefined();
  });

  it.each([
    ['the station’s sentence and field', 400, '{"error":"Too short.","field":"new"}', 'Bad Request', 'Too short.', 'new'],
    ['the start of a page that is not JSON', 502, `  <html>${'x'.repeat(300)}</html>`, 'Bad Gateway', `<html>${'x'.repeat(194)}`, null],
    ['the status line for JSON without a sentence', 403, '{"code":7}', 'Forbidden', '403 Forbidden', null],
    ['the status line for an empty body', 503, '', 'Service Unavailable', '503 Service Unavailable', null],
  ])('fails with %s', async (_case, status, body, statusText, message, field) => {
    answer(status, body, statusText);
    const error = await jsonRequest('POST', '/api/v1/staff', {}).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RequestError);
    expect(error).toMatchObject({ message, status, field });
  });

  it('keeps the whole refusal as its data', async () => {
    answer(409, '{"error":"Taken.","field":"username","hint":"try another"}', 'Conflict');
    await expect(jsonRequest('POST', '/api/v1/staff', {})).rejects.toMatchObject({
      data: { error: 'Taken.', field: 'username', hint: 'try another' },
    });
  });
});

describe('command posts and plain calls', () => {
  it.each([
    ['the station’s sentence', 409, '{"error":"This window is preparing."}', 'Conflict', 'This window is preparing.'],
    ['the status line for a page that is not JSON', 500, '<html>Oops</html>', 'Internal Server Error', '500 Internal Server Error'],
  ])('a command post fails with %s', async (_case, status, body, statusText, message) => {
    answer(status, body, statusText);
    const error = await commandPost('/api/v1/desk/commands', { op: 'dump' }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CommandError);
    expect(error).toMatchObject({ message, status });
  });

  it('a plain call yields nothing for a 204', async () => {
    answer(204, null);
    await expect(plainCall('DELETE', '/api/v1/shows/night-owls')).resolves.toBeUndefined();
  });
});

describe('a success answer that cannot be understood', () => {
  it.each([
    ['a JSON request', () => jsonRequest('GET', '/api/v1/sessions/me'), RequestError],
    ['a command post', () => commandPost('/api/v1/desk/commands', { op: 'dump' }), CommandError],
    ['a plain call', () => plainCall('GET', '/api/v1/shows'), CommandError],
  ])('fails %s whose body does not parse', async (_shape, call, kind) => {
    answer(200, '{"now_ms":17');
    const error = await call().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(kind);
    expect(error).toMatchObject({ message: 'The station’s answer was not understood.', status: 200 });
  });

  it('fails a command post whose body breaks off', async () => {
    answer(200, brokenBody());
    await expect(commandPost('/api/v1/desk/commands', { op: 'dump' })).rejects.toThrow(
      'The station’s answer was not understood.',
    );
  });
});

describe('downloads', () => {
  it('hands back a success unread, with its own type on the way out', async () => {
    answer(200, 'BEGIN:VCALENDAR');
    const got = await transfer('PUT', '/api/v1/video/still', new Uint8Array([1, 2]), 'image/png');
    expect(await got.text()).toBe('BEGIN:VCALENDAR');
    expect(sent().headers.get('content-type')).toBe('image/png');
  });

  it('fails in the station’s words', async () => {
    answer(404, '{"error":"This station has no calendar files yet."}', 'Not Found');
    await expect(transfer('GET', '/api/v1/public/schedule.ics')).rejects.toMatchObject({
      message: 'This station has no calendar files yet.',
      status: 404,
    });
  });
});

describe('the sign-in-ended rule', () => {
  it('tells the handler the station’s sentence, sets the latch, and still fails the call', async () => {
    const handler = vi.fn(() => true);
    setSignInEndedHandler(handler);
    answer(401, '{"error":"Your sign-in was ended by an admin."}', 'Unauthorized');

    await expect(jsonRequest('GET', '/api/v1/sessions/me')).rejects.toMatchObject({
      status: 401,
      message: 'Your sign-in was ended by an admin.',
    });
    expect(handler).toHaveBeenCalledWith('Your sign-in was ended by an admin.');
    expect(signInEnded()).toBe(true);

    runResets();
    expect(signInEnded()).toBe(false);
  });

  it('tells the usual sentence when the 401 has none', async () => {
    const handler = vi.fn(() => true);
    setSignInEndedHandler(handler);
    answer(401, '<html>no</html>', 'Unauthorized');
    await commandPost('/api/v1/desk/commands', { op: 'dump' }).catch(() => undefined);
    expect(handler).toHaveBeenCalledWith('Your sign-in has ended. Sign in again.');
  });

  it('leaves the latch alone when the handler says the sign-in goes on', async () => {
    setSignInEndedHandler(() => false);
    answer(401, '{"error":"No."}', 'Unauthorized');
    await jsonRequest('GET', '/api/v1/sessions/me').catch(() => undefined);
    expect(signInEnded()).toBe(false);
  });

  it('ignores a 401 from the chat', async () => {
    const handler = vi.fn(() => true);
    setSignInEndedHandler(handler);
    answer(401, '{"error":"Chat session ended."}', 'Unauthorized');
    await jsonRequest('GET', '/api/v1/chat/info').catch(() => undefined);
    expect(handler).not.toHaveBeenCalled();
    expect(signInEnded()).toBe(false);
  });
});

describe('a window that is changing station', () => {
  it('fails every request at once without sending it', async () => {
    vi.resetModules();
    const { setChangingStation } = await import('./changing-station');
    const client = await import('./station-client');
    setChangingStation();

    await expect(client.commandPost('/api/v1/desk/commands', { op: 'dump' })).rejects.toThrow(
      'This window is changing station.',
    );
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
