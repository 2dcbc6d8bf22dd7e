import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Station } from './station.ts';
import { callJson, signIn, testStation } from './testing.ts';

let station: Station;
const tokens: Record<string, string> = {};

beforeAll(async () => {
  station = await testStation();
});

afterAll(async () => {
  await station.close();
});

beforeEach(async () => {
  await callJson(station, '/_sim/reset', { token: null, body: {} });
  for (const who of ['maya', 'sam']) tokens[who] = await signIn(station, who);
  tokens.key = 'TEST-STATION-KEY';
});

async function invite(who: string, body: Record<string, unknown>): Promise<{ status: number; body: any }> {
  return callJson(station, '/api/v1/invites', { token: tokens[who], body });
}

async function setStep(step: string): Promise<void> {
  await callJson(station, '/_sim/desk', { token: null, body: { step } });
}

// Opens an invitation link as the invited person's browser does, and presses
// Join the studio.
async function openLink(link: string, method = 'GET'): Promise<{ status: number; text: string }> {
  const res = await fetch(station.url + link, { method });
  return { status: res.status, text: await res.text() };
}

async function studio(): Promise<any> {
  return (await callJson(station, '/api/v1/studio')).body;
}

describe('invitations', () => {
  it('makes a link for a guest, who is on air the moment they join', async () => {
    const made = await invite('maya', { role: 'guest', name: '  Zoe Park ' });
    expect(made.status).toBe(201);
    expect(made.body).toMatchObject({ name: 'Zoe Park', role: 'guest', identity: 'guest-zoe-park' });
    expect(made.body.link).toMatch(/^\/join\/[A-Za-z0-9_-]+$/);
    expect(made.body.expires_at_ms).toBe((await studio()).now_ms + 4 * 3_600_000);

    const page = await openLink(made.body.link);
    expect(page.status).toBe(200);
    expect(page.text).toContain('Join the studio');
    expect(page.text).toContain('Zoe Park');
    expect((await openLink(made.body.link, 'POST')).status).toBe(200);

    const zoe = (await studio()).sources.find((s: any) => s.identity === 'guest-zoe-park');
    // Strips 1 to 4 are taken in the demo, so she gets strip 5.
    expect(zoe).toMatchObject({ name: 'Zoe Park', role: 'guest', slot: 5, on_air: true, present: true });
  });

  it('brings an invited DJ in off air', async () => {
    await callJson(station, '/_sim/desk', { token: null, body: { sources: { 'dj-joel-brandt': null } } });
    const made = await invite('maya', { role: 'dj', name: 'Rae Quinn' });
    await openLink(made.body.link, 'POST');
    expect((await studio()).sources.find((s: any) => s.identity === made.body.identity)).toMatchObject({ role: 'dj', slot: 3, on_air: false });
  });

  it('gives the signed-in presenter their own microphone link, which puts them in the presenter’s seat', async () => {
    await callJson(station, '/_sim/desk', { token: null, body: { sources: { 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03': null } } });
    const own = await invite('maya', { for_me: true });
    expect(own.body).toMatchObject({ name: 'Maya Okafor', role: 'presenter', identity: 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03' });
    await openLink(own.body.link, 'POST');
    const view = await studio();
    expect(view.seats).toMatchObject({ presenter: own.body.identity, presenter_name: 'Maya Okafor' });
    expect(view.sources.find((s: any) => s.identity === own.body.identity)).toMatchObject({ slot: 1, on_air: true });
  });

  it('stops a link working once the pass is ended', async () => {
    const made = await invite('maya', { role: 'guest', name: 'Zoe Park' });
    await openLink(made.body.link, 'POST');
    expect((await callJson(station, '/api/v1/passes/end', { token: tokens.maya, body: { identity: made.body.identity } })).status).toBe(200);
    expect((await openLink(made.body.link, 'POST')).status).toBe(404);
    expect((await studio()).sources.some((s: any) => s.identity === made.body.identity)).toBe(false);
  });

  it.each<[string, string, string | null, Record<string, unknown>, number, string]>([
    ['no name', 'maya', null, { role: 'guest', name: '   ' }, 400, 'Enter their name: the desk shows it on their tile.'],
    ['a name too long', 'maya', null, { role: 'guest', name: 'x'.repeat(121) }, 400, 'Use a shorter name: 120 characters at most.'],
    ['an unknown role', 'maya', null, { role: 'producer', name: 'Zoe' }, 400, 'They join as a DJ, a guest or a presenter.'],
    ['a guest at Solo', 'maya', 'solo', { role: 'guest', name: 'Zoe' }, 422, 'This show runs at Solo, so invitations are off. They come with Guests.'],
    ['a DJ below Full', 'maya', 'callers', { role: 'dj', name: 'Rae' }, 422, 'An invitation for the next show’s DJ comes with Full; this show runs at Callers.'],
    ['a screener inviting a guest', 'sam', null, { role: 'guest', name: 'Zoe' }, 403, 'Only a presenter, a producer or an admin invites people to the room.'],
    [
      'the station key asking for its own link',
      'key',
      null,
      { for_me: true },
      422,
      'The station key has no microphone of its own. Sign in as yourself to get your own microphone link.',
    ],
  ])('refuses %s', async (_, who, step, body, status, error) => {
    if (step) await setStep(step);
    expect(await invite(who, body)).toEqual({ status, body: expect.objectContaining({ error }) });
  });

  it('tells the invited person when the desk has no strip left', async () => {
    const made = await invite('maya', { role: 'guest', name: 'Zoe Park' });
    await callJson(station, '/_sim/desk', { token: null, body: { sources: { 'guest-x': { role: 'guest', slot: 5 } } } });
    const page = await openLink(made.body.link, 'POST');
    expect(page.status).toBe(409);
    expect(page.text).toContain('All five strips of the desk are taken.');
  });
});
