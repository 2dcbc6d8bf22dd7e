import { beforeEach, describe, expect, it, vi } from 'vitest';
import { runResets } from '../core/leaving';
import { CommandError } from '../core/station-errors';
import { disconnect, keyCommand, restartPlayout, sendRequest } from './desk-commands';

const fetchMock = vi.fn<typeof fetch>();

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
  sessionStorage.clear();
  history.replaceState(null, '', '/');
  runResets();
});

function sent(): { url: string; method: string | undefined; body: unknown } {
  const [url, init = {}] = fetchMock.mock.calls[0] ?? [];
  return { url: String(url), method: init.method, body: init.body === undefined ? undefined : JSON.parse(String(init.body)) };
}

describe('sending a desk request', () => {
  it('posts a desk command and gives back the snapshot it answers with', async () => {
    fetchMock.mockResolvedValue(Response.json({ now_ms: 5 }));
    await expect(sendRequest(keyCommand('on_air', 'guest-tom', true))).resolves.toEqual({ now_ms: 5 });
    expect(sent()).toEqual({ url: '/api/v1/desk/commands', method: 'POST', body: { op: 'on_air', identity: 'guest-tom', on: true } });
  });

  it('posts the restart with an empty object', async () => {
    fetchMock.mockResolvedValue(Response.json({ words: 'Restarting.' }));
    await sendRequest(restartPlayout());
    expect(sent()).toEqual({ url: '/api/v1/playout/restart', method: 'POST', body: {} });
  });

  it('posts a disconnect without a body', async () => {
    fetchMock.mockResolvedValue(new Response(null, { status: 204 }));
    await expect(sendRequest(disconnect('key 1'))).resolves.toBeUndefined();
    expect(sent()).toEqual({ url: '/api/v1/sources/key%201/disconnect', method: 'POST', body: undefined });
  });

  it('fails with the station’s sentence and status', async () => {
    fetchMock.mockResolvedValue(Response.json({ error: 'This window is preparing.' }, { status: 409 }));
    const failure = sendRequest(keyCommand('mute', 'guest-tom', true));
    await expect(failure).rejects.toBeInstanceOf(CommandError);
    await expect(failure).rejects.toMatchObject({ message: 'This window is preparing.', status: 409 });
  });
});
