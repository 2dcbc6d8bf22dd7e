import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { call, callJson, signIn, testClock, testStation } from './testing.ts';
import type { Station } from './station.ts';

let station: Station;

beforeEach(async () => {
  station = await testStation();
});

afterEach(async () => {
  await station.close();
});

async function outbox(): Promise<any[]> {
  return (await callJson(station, '/_sim/outbox', { token: null })).body.emails;
}

describe('health', () => {
  it('answers its version without a credential', async () => {
    expect(await callJson(station, '/health', { token: null })).toEqual({ status: 200, body: { version: '1.1.0', station: 'Kestrel Radio' } });
  });
});

describe('password sign-in', () => {
  it('gives a sign-in token with the sign-in prefix, and the token signs requests in', async () => {
    const { status, body } = await callJson(station, '/api/v1/sessions', {
      token: 'sign-in',
      body: { password: 'maya-demo-password', username: 'Maya ' },
    });
    expect(status).toBe(201);
    expect(body.token).toMatch(/^tsi_[A-Za-z0-9_-]{20,}$/);
    expect(body.account).toMatchObject({ username: 'maya', name: 'Maya Okafor', role: 'presenter' });
    expect(Number.isInteger(body.expires_ms) && body.expires_ms > testClock).toBe(true);

    const me = await callJson(station, '/api/v1/sessions/me', { token: body.token });
    expect(me.body).toEqual({
      kind: 'staff',
      role: 'presenter',
      account: { id: body.account.id, name: 'Maya Okafor', username: 'maya' },
      preparing: false,
      expires_ms: body.expires_ms,
    });
  });

  it.each([
    ['a wrong password', { username: 'maya', password: 'not-her-password' }],
    ['an unknown username', { username: 'nobody', password: 'nobody-demo-password' }],
    ['an account that is turned off', { username: 'rory', password: 'rory-demo-password' }],
  ])('refuses %s with the station’s sentence', async (_, body) => {
    expect(await callJson(station, '/api/v1/sessions', { token: 'sign-in', body })).toEqual({
      status: 401,
      body: { error: 'That username and password do not match an account here.' },
    });
  });

  it('describes the station key’s session as an admin with no mode', async () => {
    expect((await callJson(station, '/api/v1/sessions/me')).body).toEqual({ kind: 'station', role: 'admin' });
  });

  it('ends a sign-in on DELETE, after which the token is refused', async () => {
    const token = await signIn(station, 'sam');
    expect((await call(station, '/api/v1/sessions/me', { token, method: 'DELETE' })).status).toBe(204);
    expect(await callJson(station, '/api/v1/sessions/me', { token })).toEqual({
      status: 401,
      body: { error: 'Your sign-in has ended. Sign in again.' },
    });
  });

  it('ends a sign-in when its thirty days are over', async () => {
    const token = await signIn(station, 'sam');
    await callJson(station, '/_sim/tick', { token: null, body: { ms: 30 * 86_400_000 } });
    expect((await call(station, '/api/v1/sessions/me', { token })).status).toBe(401);
  });
});

describe('code sign-in', () => {
  it('e-mails a six-digit code that signs in once', async () => {
    const ask = await call(station, '/api/v1/sessions/code', { token: 'sign-in', body: { email: 'Maya@example.org', username: 'maya' } });
    expect(ask.status).toBe(202);
    const emails = await outbox();
    expect(emails).toHaveLength(1);
    expect(emails[0]).toMatchObject({ to: 'maya@example.org', username: 'maya', sent_ms: testClock });
    const code: string = emails[0].code;
    expect(code).toMatch(/^\d{6}$/);
    expect(emails[0].text).toContain(`${code.slice(0, 3)} ${code.slice(3)}`);

    const finish = (c: string) => callJson(station, '/api/v1/sessions/code/finish', { token: 'sign-in', body: { code: c, email: 'maya@example.org', username: 'maya' } });
    const wrong = String((Number(code) + 1) % 1_000_000).padStart(6, '0');
    expect(await finish(wrong)).toEqual({ status: 401, body: { error: 'That code does not match, or has run out. Ask for a new one.' } });
    const done = await finish(code);
    expect(done.status).toBe(201);
    expect(done.body.token).toMatch(/^tsi_/);
    expect(done.body.account.username).toBe('maya');
    expect((await finish(code)).status).toBe(401);
  });

  it.each([
    ['an unknown username', { email: 'maya@example.org', username: 'nobody' }],
    ['an address that is not the account’s', { email: 'someone@example.org', username: 'maya' }],
    ['an account with no address', { email: 'joel@example.org', username: 'joel' }],
  ])('answers 202 for %s but sends nothing', async (_, body) => {
    expect((await call(station, '/api/v1/sessions/code', { token: 'sign-in', body })).status).toBe(202);
    expect(await outbox()).toEqual([]);
  });

  it('lets a code run out after ten minutes', async () => {
    await call(station, '/api/v1/sessions/code', { token: 'sign-in', body: { email: 'sam@example.org', username: 'sam' } });
    const [email] = await outbox();
    await callJson(station, '/_sim/tick', { token: null, body: { ms: 10 * 60_000 } });
    const late = await callJson(station, '/api/v1/sessions/code/finish', { token: 'sign-in', body: { code: email.code, email: 'sam@example.org', username: 'sam' } });
    expect(late.status).toBe(401);
  });

  it('throws a code away after five wrong tries', async () => {
    await call(station, '/api/v1/sessions/code', { token: 'sign-in', body: { email: 'sam@example.org', username: 'sam' } });
    const [email] = await outbox();
    const finish = (code: string) => call(station, '/api/v1/sessions/code/finish', { token: 'sign-in', body: { code, email: 'sam@example.org', username: 'sam' } });
    const wrong = email.code === '000000' ? '111111' : '000000';
    for (let i = 0; i < 5; i++) expect((await finish(wrong)).status).toBe(401);
    expect((await finish(email.code)).status).toBe(401);
  });
});

describe('the window’s mode and password', () => {
  it('refuses air commands from a preparing window with 409, and takes them again once live', async () => {
    const token = await signIn(station, 'maya');
    const mode = await callJson(station, '/api/v1/sessions/me/mode', { token, method: 'PUT', body: { preparing: true } });
    expect(mode.body).toMatchObject({ kind: 'staff', preparing: true });
    const mute = { op: 'mute', identity: 'guest-tom-reyes', on: true };
    const refused = await callJson(station, '/api/v1/desk/commands', { token, body: mute });
    expect(refused.status).toBe(409);
    expect(refused.body.error).toContain('preparing');

    await call(station, '/api/v1/sessions/me/mode', { token, method: 'PUT', body: { preparing: false } });
    const done = await callJson(station, '/api/v1/desk/commands', { token, body: mute });
    expect(done.status).toBe(200);
    expect(done.body.sources.find((s: any) => s.identity === 'guest-tom-reyes').mute).toBe(true);
  });

  it('has no mode for the station key', async () => {
    expect((await call(station, '/api/v1/sessions/me/mode', { method: 'PUT', body: { preparing: true } })).status).toBe(409);
  });

  it.each([
    ['a wrong current password', { current: 'wrong-password', new: 'a brand new password' }, 'current', 'That is not your current password.'],
    ['nine characters', { current: 'maya-demo-password', new: 'too short' }, 'new', 'A password is at least 10 characters. Any characters count; a few words work well.'],
    ['257 characters', { current: 'maya-demo-password', new: 'x'.repeat(257) }, 'new', 'A password is up to 256 characters.'],
  ])('refuses a new password with %s under its field', async (_, body, field, error) => {
    const token = await signIn(station, 'maya');
    const { status, body: answer } = await callJson(station, '/api/v1/sessions/me/password', { token, body });
    expect(status).toBeGreaterThanOrEqual(400);
    expect(answer).toEqual({ error, field });
    expect((await call(station, '/api/v1/sessions', { token: 'sign-in', body: { password: 'maya-demo-password', username: 'maya' } })).status).toBe(201);
  });

  it('changes the password, ending the account’s other sign-ins but not this one', async () => {
    const mine = await signIn(station, 'maya');
    const other = await signIn(station, 'maya');
    const changed = await call(station, '/api/v1/sessions/me/password', { token: mine, body: { current: 'maya-demo-password', new: 'seals at the harbour' } });
    expect(changed.status).toBe(204);
    expect((await call(station, '/api/v1/sessions/me', { token: mine })).status).toBe(200);
    expect((await call(station, '/api/v1/sessions/me', { token: other })).status).toBe(401);
    const again = await call(station, '/api/v1/sessions', { token: 'sign-in', body: { password: 'seals at the harbour', username: 'maya' } });
    expect(again.status).toBe(201);
  });
});
