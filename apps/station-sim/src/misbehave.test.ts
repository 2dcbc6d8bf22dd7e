import { afterEach, describe, expect, it } from 'vitest';
import { startStation, type Station } from './station.ts';
import { call, callJson, readStream, signIn, snapshots, testKey, testStation } from './testing.ts';

let station: Station | null = null;

afterEach(async () => {
  await station?.close();
  station = null;
});

async function misbehave(s: Station, settings: unknown): Promise<{ status: number; body: any }> {
  return callJson(s, '/_sim/misbehave', { token: null, body: settings });
}

describe('sign-ins ended by a redirect to the sign-in page', () => {
  it('redirects the requests of one credential and leaves the others alone', async () => {
    station = await testStation();
    const maya = await signIn(station, 'maya');
    const sam = await signIn(station, 'sam');
    expect((await misbehave(station, { login: [maya] })).status).toBe(200);

    const redirected = await call(station, '/api/v1/sessions/me', { token: maya });
    expect(redirected.status).toBe(302);
    expect(redirected.headers.get('location')).toContain('/login');
    expect((await call(station, '/api/v1/sessions/me', { token: sam })).status).toBe(200);
    expect((await call(station, '/health', { token: maya })).status).toBe(200);
  });

  it('redirects sign-in requests too when told to redirect everything, until cleared', async () => {
    station = await testStation();
    await misbehave(station, { login: 'all' });
    const signInTry = await call(station, '/api/v1/sessions', { token: 'sign-in', body: { password: 'maya-demo-password', username: 'maya' } });
    expect(signInTry.status).toBe(302);
    expect(signInTry.headers.get('location')).toContain('/login');
    expect((await call(station, '/api/v1/carts')).status).toBe(302);

    await call(station, '/_sim/misbehave', { token: null, method: 'DELETE' });
    expect((await call(station, '/api/v1/carts')).status).toBe(200);
  });
});

describe('refusals on a path', () => {
  it('refuses with a field error, only as many times as asked', async () => {
    station = await testStation();
    const token = await signIn(station, 'maya');
    await misbehave(station, {
      refuse: [{ path: '/api/v1/sessions/me/password', kind: 'field', field: 'new', error: 'That password is on a list of leaked ones.', times: 1 }],
    });
    const body = { current: 'maya-demo-password', new: 'a long enough password' };
    expect(await callJson(station, '/api/v1/sessions/me/password', { token, body })).toEqual({
      status: 400,
      body: { error: 'That password is on a list of leaked ones.', field: 'new' },
    });
    expect((await call(station, '/api/v1/sessions/me/password', { token, body })).status).toBe(204);
  });

  it('answers 409 for one method of a path, leaving the studio unchanged', async () => {
    station = await testStation();
    await misbehave(station, { refuse: [{ path: '/api/v1/desk/*', method: 'post', kind: 'conflict' }] });
    const refused = await callJson(station, '/api/v1/desk/commands', { body: { op: 'mute', identity: 'guest-tom-reyes', on: true } });
    expect(refused.status).toBe(409);
    expect(typeof refused.body.error).toBe('string');
    const view = (await callJson(station, '/api/v1/studio')).body;
    expect(view.sources.find((x: any) => x.identity === 'guest-tom-reyes').mute).toBe(false);
  });

  it('refuses only the command with the given op, in the given words', async () => {
    station = await testStation();
    const error = 'The mixer did not take that change. Try again.';
    await misbehave(station, { refuse: [{ path: '/api/v1/desk/commands', op: 'dump', kind: 'error', status: 422, error, times: 1 }] });
    expect(await callJson(station, '/api/v1/desk/commands', { body: { op: 'mute', identity: 'guest-tom-reyes', on: true } })).toMatchObject({ status: 200 });
    expect(await callJson(station, '/api/v1/desk/commands', { body: { op: 'dump' } })).toEqual({ status: 422, body: { error } });
    expect((await callJson(station, '/api/v1/desk/commands', { body: { op: 'dump' } })).body.desk.delay.dumps).toBe(1);
  });

  it('sends an HTML error page that is not JSON', async () => {
    station = await testStation();
    await misbehave(station, { refuse: [{ path: '/api/v1/carts/commands', kind: 'html' }] });
    const res = await call(station, '/api/v1/carts/commands', { body: { op: 'fade_all' } });
    expect(res.status).toBe(500);
    expect(res.headers.get('content-type')).toMatch(/^text\/html/);
    const text = await res.text();
    expect(text.trimStart().startsWith('<')).toBe(true);
    expect(() => JSON.parse(text)).toThrow();
  });

  it.each([
    [{ nonsense: true }],
    [{ stream: 'sideways' }],
    [{ refuse: [{ path: 'no-slash', kind: 'html' }] }],
    [{ refuse: [{ path: '/api/v1/x', kind: 'field' }] }],
    [{ refuse: [{ path: '/api/v1/x', kind: 'error', status: 200 }] }],
    [{ slow: { ms: 100, times: 0 } }],
  ])('refuses the settings %j and keeps the ones it had', async (settings) => {
    station = await testStation();
    await misbehave(station, { stream: 'stall' });
    expect((await misbehave(station, settings)).status).toBe(400);
    expect((await callJson(station, '/_sim/misbehave', { token: null })).body.stream).toBe('stall');
  });
});

describe('slow answers', () => {
  it('holds answers back on the paths it is told', async () => {
    station = await testStation();
    await misbehave(station, { slow: { ms: 400, path: '/api/v1/carts' } });
    let t = Date.now();
    expect((await call(station, '/api/v1/carts')).status).toBe(200);
    expect(Date.now() - t).toBeGreaterThanOrEqual(380);
    t = Date.now();
    await call(station, '/api/v1/sessions/me');
    expect(Date.now() - t).toBeLessThan(300);
  });

  it('holds back only as many answers as asked, so a later one can overtake an earlier', async () => {
    station = await testStation();
    await misbehave(station, { slow: { ms: 400, path: '/api/v1/carts', times: 1 } });
    const order: string[] = [];
    const first = call(station, '/api/v1/carts').then(() => order.push('first'));
    await new Promise((r) => setTimeout(r, 50));
    const second = call(station, '/api/v1/carts').then(() => order.push('second'));
    await Promise.all([first, second]);
    expect(order).toEqual(['second', 'first']);
    expect((await callJson(station, '/_sim/misbehave', { token: null })).body.slow).toBeNull();
  });
});

describe('a misbehaving event stream', () => {
  it('drops open streams, then ends each new one after its first snapshot', async () => {
    station = await testStation();
    const s = station;
    const open = readStream(s, '/api/v1/studio/events', testKey, () => false, 3_000);
    await new Promise((r) => setTimeout(r, 200));
    await misbehave(s, { stream: 'drop' });
    expect((await open).ended).toBe(true);

    const next = await readStream(s, '/api/v1/studio/events', testKey, () => false, 3_000);
    expect(next.ended).toBe(true);
    expect(snapshots(next.text)).toHaveLength(1);
  });

  it('stalls: the stream stays open and says nothing, past the one-second beat', async () => {
    station = await testStation({ keepAliveMs: 200 });
    await misbehave(station, { stream: 'stall' });
    const stalled = await readStream(station, '/api/v1/studio/events', testKey, () => false, 1_500);
    expect(stalled.status).toBe(200);
    expect(stalled.ended).toBe(false);
    expect(stalled.text).toBe('');
  });
});

describe('misbehaviour given at start', () => {
  it('applies it from the first request, and refuses settings it cannot read', async () => {
    station = await testStation({ misbehave: { login: 'all' } });
    expect((await call(station, '/api/v1/studio')).status).toBe(302);
    const refused = await startStation({ port: 0, seed: 'empty', clock: null, key: 'k', uiDir: '.', version: '1.1.0', misbehave: { login: 5 } });
    expect(refused).toBe('login is null, "all" or a list of credentials.');
  });
});
