import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { call, callJson, signIn, testKey, testStation } from './testing.ts';
import type { Station } from './station.ts';

let station: Station;
const tokens: Record<string, string> = {};

beforeAll(async () => {
  station = await testStation();
  for (const who of ['ada', 'noor', 'maya', 'joel', 'sam']) tokens[who] = await signIn(station, who);
  tokens.key = testKey;
});

afterAll(async () => {
  await station.close();
});

// Each case is read-only or puts the studio back, so the cases share one
// station: talkback that is pressed is released, muting is undone.
const talkOff = { op: 'talk', identity: 'screener-me-1e3a5c7e9b1d4f3a8e5c7a9c1e3a5c05', on: false };
const muteOff = { op: 'mute', identity: 'dj-joel-brandt', on: false };

describe('who may do what', () => {
  it.each([
    ['sam', 'POST', '/api/v1/desk/commands', muteOff, 403],
    ['sam', 'POST', '/api/v1/desk/commands', talkOff, 200],
    ['maya', 'POST', '/api/v1/desk/commands', muteOff, 200],
    ['noor', 'POST', '/api/v1/desk/commands', muteOff, 200],
    ['key', 'POST', '/api/v1/desk/commands', muteOff, 200],
    ['sam', 'POST', '/api/v1/carts/commands', { op: 'clear_cue' }, 403],
    ['maya', 'POST', '/api/v1/carts/commands', { op: 'clear_cue' }, 200],
    ['maya', 'POST', '/api/v1/screener/commands', { op: 'screen', identity: 'caller-2' }, 403],
    ['sam', 'POST', '/api/v1/screener/commands', { op: 'screen', identity: 'caller-2' }, 200],
    ['maya', 'POST', '/api/v1/chat/modes', { op: 'mode', mode: 'slow', on: false }, 403],
    ['sam', 'POST', '/api/v1/chat/modes', { op: 'mode', mode: 'slow', on: false }, 200],
    ['sam', 'POST', '/api/v1/passes/end', { identity: 'nobody' }, 403],
    ['maya', 'GET', '/api/v1/setup', undefined, 403],
    ['noor', 'GET', '/api/v1/setup', undefined, 403],
    ['ada', 'GET', '/api/v1/setup', undefined, 200],
    ['key', 'GET', '/api/v1/setup', undefined, 200],
    ['sam', 'GET', '/api/v1/studio', undefined, 200],
    ['sam', 'GET', '/api/v1/carts', undefined, 200],
    ['joel', 'PUT', '/api/v1/shows/morning-tide/step', { step: 'full' }, 403],
    ['maya', 'PUT', '/api/v1/shows/morning-tide/step', { step: 'full' }, 200],
    ['noor', 'PUT', '/api/v1/shows/morning-tide/step', { step: 'full' }, 200],
  ])('%s: %s %s %j answers %i', async (who, method, path, body, status) => {
    const answer = await callJson(station, path, { token: tokens[who], method, body });
    expect(answer.status).toBe(status);
    if (status === 403) expect(answer.body.error).toMatch(/^Only .+\.$/);
  });

  it.each([
    ['no credential', null],
    ['a wrong key', 'NOT-THE-KEY'],
    ['an unknown sign-in', 'tsi_made-up'],
  ])('refuses %s with 401', async (_, token) => {
    const answer = await callJson(station, '/api/v1/carts', { token });
    expect(answer.status).toBe(401);
    expect(typeof answer.body.error).toBe('string');
  });

  it('tells each session whether it may change the step of the show on air', async () => {
    const mayChange = async (who: string) => (await callJson(station, '/api/v1/studio', { token: tokens[who] })).body.step.may_change;
    expect(await mayChange('maya')).toBe(true);
    expect(await mayChange('joel')).toBe(false);
    expect(await mayChange('sam')).toBe(false);
    expect(await mayChange('key')).toBe(true);
  });

  it('answers 404 for a path it does not have and 405 for a method it does not take', async () => {
    expect((await call(station, '/api/v1/nothing-here')).status).toBe(404);
    const wrong = await call(station, '/api/v1/studio', { method: 'DELETE' });
    expect(wrong.status).toBe(405);
    expect(wrong.headers.get('allow')).toBe('GET');
  });
});
