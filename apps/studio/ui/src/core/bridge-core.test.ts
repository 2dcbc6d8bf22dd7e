import { beforeEach, describe, expect, it, vi } from 'vitest';
import { Channel, invoke, invokeRaw } from './bridge-core';

const fetchMock = vi.fn<typeof fetch>();

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
});

function answer(status: number, body: string, statusText = ''): void {
  fetchMock.mockResolvedValue(new Response(body, { status, statusText }));
}

function sent(): { url: string; init: RequestInit; text: string } {
  const [url, init = {}] = fetchMock.mock.calls[0] ?? [];
  // The encoder may build its bytes in another realm than the test's, so the
  // kind of body is checked by its tag rather than with instanceof.
  expect(Object.prototype.toString.call(init.body)).toBe('[object Uint8Array]');
  return { url: String(url), init, text: new TextDecoder().decode(init.body as Uint8Array) };
}

function deliver(id: number, kind: 'bytes' | 'json', data: string): boolean | undefined {
  return window.__tarnwell?.deliver?.(id, kind, data);
}

describe('invoke', () => {
  it('posts the arguments as JSON bytes and resolves with the JSON result', async () => {
    answer(200, '{"app_version":"1.1.0","current":"s1","stations":[]}');

    await expect(invoke('stations_rename', { id: 's1', label: 'Studio B' })).resolves.toEqual({
      app_version: '1.1.0',
      current: 's1',
      stations: [],
    });

    const { url, init, text } = sent();
    expect(url).toBe('/ipc/stations_rename');
    expect(init.method).toBe('POST');
    expect(new Headers(init.headers).get('content-type')).toBe('application/json');
    expect(JSON.parse(text)).toEqual({ id: 's1', label: 'Studio B' });
  });

  it('sends an empty object when a command takes no arguments, and passes on a null result', async () => {
    answer(200, 'null');
    await expect(invoke('station_info')).resolves.toBeNull();
    expect(sent().text).toBe('{}');
  });

  it.each([
    [400, 'There is no station with that id.', 'Bad Request', 'There is no station with that id.'],
    [500, 'no browser could be opened: No such file or directory', '', 'no browser could be opened: No such file or directory'],
    [502, '', 'Bad Gateway', '502 Bad Gateway'],
  ])('rejects a %i answer with its sentence as a plain string', async (status, body, statusText, sentence) => {
    answer(status, body, statusText);
    await expect(invoke('stations_switch', { id: 's9' })).rejects.toBe(sentence);
  });

  it('rejects with the message when the request itself fails', async () => {
    fetchMock.mockRejectedValue(new TypeError('Load failed'));
    await expect(invoke('stations_list')).rejects.toBe('Load failed');
  });

  it('writes a channel in the arguments as its reference', async () => {
    answer(200, 'null');
    const progress = new Channel();
    await invoke('update_download', { progress });
    expect(JSON.parse(sent().text)).toEqual({ progress: `__CHANNEL__:${progress.id}` });
    progress.close();
  });
});

describe('invokeRaw', () => {
  it('posts the bytes unchanged with the given headers', async () => {
    answer(200, '{"id":4,"status":200,"status_text":"OK","content_type":null}');
    const bytes = new Uint8Array([0, 1, 254, 255]);

    const head = await invokeRaw('station_fetch', bytes, { 'x-station-id': 's1', 'x-station-path': '/health' });

    expect(head).toEqual({ id: 4, status: 200, status_text: 'OK', content_type: null });
    const { url, init } = sent();
    expect(url).toBe('/ipc/station_fetch');
    expect([...(init.body as Uint8Array)]).toEqual([0, 1, 254, 255]);
    const headers = new Headers(init.headers);
    expect(headers.get('x-station-id')).toBe('s1');
    expect(headers.get('x-station-path')).toBe('/health');
  });

  it('rejects an error answer with its sentence', async () => {
    answer(400, 'not a station path: /etc', 'Bad Request');
    await expect(invokeRaw('station_fetch', new Uint8Array(), {})).rejects.toBe('not a station path: /etc');
  });
});

describe('Channel', () => {
  it('gives each channel its own number', () => {
    const first = new Channel();
    const second = new Channel();
    expect(second.id).toBeGreaterThan(first.id);
    first.close();
    second.close();
  });

  it('hands messages over in order, keeping those that came before the handler', () => {
    const channel = new Channel();
    const seen: unknown[] = [];

    expect(deliver(channel.id, 'bytes', 'AQI=')).toBe(true);
    expect(deliver(channel.id, 'json', '{"part":2}')).toBe(true);
    channel.onmessage = (message) => seen.push(message);
    expect(deliver(channel.id, 'bytes', 'Aw==')).toBe(true);
    expect(deliver(channel.id, 'json', '{"end":true}')).toBe(true);

    expect(seen).toEqual([new Uint8Array([1, 2]), { part: 2 }, new Uint8Array([3]), { end: true }]);
    expect(seen[0]).toBeInstanceOf(Uint8Array);
    channel.close();
  });

  it('answers false for a channel it does not know or that was closed', () => {
    const channel = new Channel();
    const handler = vi.fn();
    channel.onmessage = handler;
    channel.close();

    expect(deliver(channel.id, 'json', '{"end":true}')).toBe(false);
    expect(deliver(channel.id + 1000, 'bytes', 'AQI=')).toBe(false);
    expect(handler).not.toHaveBeenCalled();
  });

  it('keeps delivering after a handler throws', () => {
    const report = vi.fn();
    vi.stubGlobal('reportError', report);
    const channel = new Channel();
    const seen: unknown[] = [];
    channel.onmessage = (message) => {
      seen.push(message);
      if (seen.length === 1) throw new Error('consumer fault');
    };

    expect(deliver(channel.id, 'json', '1')).toBe(true);
    expect(deliver(channel.id, 'json', '2')).toBe(true);

    expect(seen).toEqual([1, 2]);
    expect(report).toHaveBeenCalledOnce();
    channel.close();
  });
});
