import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Station } from './station.ts';
import { call, callJson, signIn, testStation } from './testing.ts';

let station: Station;

beforeAll(async () => {
  station = await testStation();
});

afterAll(async () => {
  await station.close();
});

async function journal(path?: string): Promise<any[]> {
  const query = path === undefined ? '' : `?path=${encodeURIComponent(path)}`;
  return (await callJson(station, `/_sim/requests${query}`, { token: null })).body.requests;
}

describe('the journal of requests', () => {
  it('keeps each /api/ request in order with its method, path, query, body and status, and nothing else', async () => {
    await call(station, '/_sim/requests', { token: null, method: 'DELETE' });
    await call(station, '/api/v1/carts?show=morning-tide');
    await call(station, '/api/v1/carts/commands', { body: { op: 'toggle', cart: 'st-8' } });
    await call(station, '/api/v1/carts/commands', { body: { op: 'toggle', cart: 'no-such-cart' } });
    await call(station, '/health');
    await call(station, '/', { token: null });

    expect(await journal()).toEqual([
      { method: 'GET', path: '/api/v1/carts', query: { show: 'morning-tide' }, body: null, status: 200 },
      { method: 'POST', path: '/api/v1/carts/commands', query: {}, body: { op: 'toggle', cart: 'st-8' }, status: 200 },
      { method: 'POST', path: '/api/v1/carts/commands', query: {}, body: { op: 'toggle', cart: 'no-such-cart' }, status: 404 },
    ]);
  });

  it('records requests refused before any route, and a body that is not a JSON object as null', async () => {
    await call(station, '/_sim/requests', { token: null, method: 'DELETE' });
    await callJson(station, '/_sim/misbehave', { token: null, body: { refuse: [{ path: '/api/v1/carts/commands', kind: 'conflict', times: 1 }] } });
    await call(station, '/api/v1/carts/commands', { body: { op: 'fade_all' } });
    await call(station, '/api/v1/desk/commands', { body: 'not an object' });
    await call(station, '/api/v1/sessions/me', { token: 'nobody' });
    expect((await journal()).map((e) => [e.path, e.body, e.status])).toEqual([
      ['/api/v1/carts/commands', { op: 'fade_all' }, 409],
      ['/api/v1/desk/commands', null, 400],
      ['/api/v1/sessions/me', null, 401],
    ]);
  });

  it('lists the requests of one path or prefix, and empties on DELETE and on reset', async () => {
    const token = await signIn(station, 'maya');
    await call(station, '/api/v1/carts', { token });
    await call(station, '/api/v1/studio', { token });
    expect((await journal('/api/v1/carts')).every((e) => e.path === '/api/v1/carts')).toBe(true);
    expect((await journal('/api/v1/s*')).map((e) => e.path)).toContain('/api/v1/studio');

    expect((await call(station, '/_sim/requests', { token: null, method: 'DELETE' })).status).toBe(204);
    expect(await journal()).toEqual([]);
    await call(station, '/api/v1/studio', { token });
    await callJson(station, '/_sim/reset', { token: null, body: {} });
    expect(await journal()).toEqual([]);
  });
});
