import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Station } from './station.ts';
import { call, callJson, signIn, testStation } from './testing.ts';

// A host in their own studio: their link dropping while they have the air,
// the place the desk keeps for them, and the handover calls. The tests share
// one station, whose clock moves on from test to test, so each reads the
// station's time from a snapshot.

const maya = 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03';
const ewan = { name: 'Ewan Grey', role: 'source', source: { key: 'k-ewan', way: 'srt', connected_ms: 60_000 } };

let station: Station;
const tokens: Record<string, string> = {};

async function sim(path: string, body?: unknown): Promise<any> {
  return (await callJson(station, path, { token: null, body })).body;
}

async function studio(): Promise<any> {
  return (await callJson(station, '/api/v1/studio')).body;
}

async function source(key: string, what: string, token = tokens.maya, method = 'POST'): Promise<{ status: number; body: any }> {
  return callJson(station, `/api/v1/sources/${encodeURIComponent(key)}/${what}`, { token, method });
}

// Ewan alone has the air from his own studio: Maya and Tom are off.
async function ewanAlone(): Promise<void> {
  await sim('/_sim/desk', { sources: { 'src-ewan': { ...ewan, on_air: true }, [maya]: { on_air: false }, 'guest-tom-reyes': { on_air: false } } });
}

beforeAll(async () => {
  station = await testStation();
});

afterAll(async () => {
  await station.close();
});

let now = 0;

beforeEach(async () => {
  await sim('/_sim/reset', {});
  for (const who of ['maya', 'noor']) tokens[who] = await signIn(station, who);
  now = (await studio()).now_ms;
});

describe('a host’s own-studio link', () => {
  it('keeps the place of a host who had the air alone, and automation covers them', async () => {
    await ewanAlone();
    const view = await sim('/_sim/desk', { sources: { 'src-ewan': { present: false } } });
    expect(view.mode).toBe('auto');
    expect(view.sources.some((s: any) => s.identity === 'src-ewan')).toBe(false);
    expect(view.post).toMatchObject({
      source: 'k-ewan',
      source_name: 'Ewan Grey',
      state: 'link_lost',
      link_lost: { key_id: 'k-ewan', name: 'Ewan Grey', lost_ms: now, place_kept_until_ms: now + 180_000, covered: true, covers_ms: null },
    });

    await sim('/_sim/tick', { ms: 180_000 });
    expect((await studio()).post).toMatchObject({ state: 'not_connected', link_lost: null });
  });

  it('has the fallback cover a lost host a few seconds later on a station without automation', async () => {
    await ewanAlone();
    await sim('/_sim/desk', { mode: null });
    const lost = (await sim('/_sim/desk', { sources: { 'src-ewan': { present: false } } })).post.link_lost;
    expect(lost).toMatchObject({ covered: false, covers_ms: now + 8_000 });
    await sim('/_sim/tick', { ms: 8_000 });
    expect((await studio()).post.link_lost.covered).toBe(true);
  });

  it('gives a returning host the air back once their link has held for 10 s, unless someone else took it', async () => {
    await ewanAlone();
    await sim('/_sim/desk', { sources: { 'src-ewan': { present: false } } });
    await sim('/_sim/tick', { ms: 20_000 });
    const back = await sim('/_sim/desk', { sources: { 'src-ewan': ewan } });
    expect(back.sources.find((s: any) => s.identity === 'src-ewan')).toMatchObject({ on_air: false, present: true });
    // The strip is back while the place is still kept: not yet steady.
    expect(back.post.link_lost).not.toBeNull();

    await sim('/_sim/tick', { ms: 10_000 });
    const view = await studio();
    expect(view.sources.find((s: any) => s.identity === 'src-ewan').on_air).toBe(true);
    expect(view).toMatchObject({ mode: 'live', post: { state: 'on_air', link_lost: null } });
  });

  it('lets a kept place go by the off-air call, and refuses it for a host whose link is fine', async () => {
    await ewanAlone();
    expect(await source('k-ewan', 'off-air')).toEqual({ status: 409, body: { error: 'Ewan’s link is not lost. Take them off air with their On key.' } });
    await sim('/_sim/desk', { sources: { 'src-ewan': { present: false } } });
    // The presenter takes the air back from automation but opens nobody, so
    // letting the place go hands the air to automation again.
    await sim('/_sim/desk', { mode: 'live' });
    expect(await source('k-ewan', 'off-air')).toEqual({ status: 200, body: { covered: true } });
    expect((await studio()).post).toMatchObject({ state: 'not_connected', link_lost: null });
    expect((await source('k-ewan', 'off-air')).status).toBe(404);
  });
});

describe('the handover calls', () => {
  it('puts a standing-by host on air at once, taking the air from automation', async () => {
    await sim('/_sim/desk', { mode: 'auto', sources: { 'src-ewan': ewan }, post: { show: 'midday-mix', source: 'k-ewan', source_name: 'Ewan Grey', state: 'standing_by' } });
    expect((await source('k-ewan', 'go')).status).toBe(204);
    const view = await studio();
    expect(view.mode).toBe('live');
    expect(view.sources.find((s: any) => s.identity === 'src-ewan').on_air).toBe(true);
    expect(view.post.state).toBe('on_air');
    expect(await source('k-ewan', 'go')).toEqual({ status: 409, body: { error: 'Ewan is on air already.' } });
  });

  it('puts a standing-by host on air when the grace runs out, unless the handover is held', async () => {
    await sim('/_sim/desk', {
      sources: { 'src-ewan': ewan },
      post: { show: 'midday-mix', source: 'k-ewan', source_name: 'Ewan Grey', state: 'standing_by', grace_ends_ms: now + 30_000 },
    });
    expect((await callJson(station, '/api/v1/air/post/hold', { token: tokens.maya, method: 'POST' })).status).toBe(403);
    expect((await call(station, '/api/v1/air/post/hold', { token: tokens.noor, method: 'POST' })).status).toBe(204);
    expect((await studio()).post.held_by).toBe('noor');
    await sim('/_sim/tick', { ms: 30_000 });
    expect((await studio()).post.state).toBe('standing_by');

    expect((await call(station, '/api/v1/air/post/hold', { token: tokens.noor, method: 'DELETE' })).status).toBe(204);
    await sim('/_sim/tick', { ms: 1_000 });
    expect((await studio()).post).toMatchObject({ state: 'on_air', held_by: null, grace_ends_ms: null });
  });

  it('stops a late count, which then no longer puts the host on', async () => {
    const late = { show: 'midday-mix', source: 'k-ewan', source_name: 'Ewan Grey', state: 'standing_by', late_ends_ms: now + 20_000, on_air_at_ms: now + 20_000 };
    await sim('/_sim/desk', { sources: { 'src-ewan': ewan }, post: late });
    expect((await source('k-ewan', 'not-yet')).status).toBe(204);
    expect((await studio()).post).toMatchObject({ late_ends_ms: null, on_air_at_ms: null });
    await sim('/_sim/tick', { ms: 25_000 });
    expect((await studio()).post.state).toBe('standing_by');
    expect(await source('k-ewan', 'not-yet')).toEqual({ status: 409, body: { error: 'No count is running for that host.' } });
  });

  it('turns a disconnected key away until it is let back in', async () => {
    await sim('/_sim/desk', { sources: { 'src-ewan': ewan } });
    expect((await source('k-ewan', 'disconnect')).status).toBe(204);
    expect((await studio()).sources.some((s: any) => s.identity === 'src-ewan')).toBe(false);
    const refused = await callJson(station, '/_sim/desk', { token: null, body: { sources: { 'src-ewan': ewan } } });
    expect(refused).toMatchObject({ status: 409, body: { error: expect.stringContaining('turned away') } });

    expect((await source('k-ewan', 'disconnect', tokens.maya, 'DELETE')).status).toBe(403);
    expect((await source('k-ewan', 'disconnect', tokens.noor, 'DELETE')).status).toBe(204);
    expect((await callJson(station, '/_sim/desk', { token: null, body: { sources: { 'src-ewan': ewan } } })).status).toBe(200);
  });

  it('refuses the calls that change the air to a preparing window', async () => {
    await sim('/_sim/desk', { sources: { 'src-ewan': ewan }, preparing: { maya: true } });
    expect((await source('k-ewan', 'go')).status).toBe(409);
    expect((await source('k-ewan', 'disconnect')).status).toBe(409);
    expect((await studio()).sources.find((s: any) => s.identity === 'src-ewan').on_air).toBe(false);
  });
});

describe('ending the show', () => {
  it('passes the air at once to the host standing by, with nothing going to automation', async () => {
    await sim('/_sim/desk', { sources: { 'src-ewan': ewan }, post: { show: 'midday-mix', source: 'k-ewan', source_name: 'Ewan Grey', state: 'standing_by', standing_since_ms: now } });
    const ended = await callJson(station, '/api/v1/show/end', { token: tokens.maya, body: {} });
    expect(ended.body).toMatchObject({ off_air: 2, passed_to: 'Ewan Grey', automation_in_ms: null });
    expect(ended.body.view.mode).toBe('live');
    expect(ended.body.view.sources.filter((s: any) => s.on_air).map((s: any) => s.identity)).toEqual(['src-ewan']);
  });

  it('hands the air to automation when the host has not connected', async () => {
    await sim('/_sim/desk', { post: { show: 'midday-mix', source: 'k-ewan', source_name: 'Ewan Grey', state: 'not_connected' } });
    const ended = await callJson(station, '/api/v1/show/end', { token: tokens.maya, body: {} });
    expect(ended.body).toMatchObject({ off_air: 2, passed_to: null, automation_in_ms: 15_000 });
    expect(ended.body.view.mode).toBe('auto');
  });
});
