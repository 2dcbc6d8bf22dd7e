// The native core against the simulated station, through tarnwell-invoke:
// sign-in by key, password and e-mailed code, relayed requests with their
// streamed answers, a key changed by another window, an ended sign-in, and
// signing out on the station.

import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStation, type SimStation } from '../support/station';
import { Invoke, type Line } from '../support/invoke';

const build = process.env.TARNWELL_BUILD ?? 'build';
const binary = join(build, 'apps/studio/native/tarnwell-invoke');

let station: SimStation;
let home: string;
let invoke: Invoke;

beforeAll(async () => {
  station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
});
afterAll(async () => {
  await station?.stop();
});

// A window of the app on the book in `home`. No desktop secret store here:
// keys go to private key files.
const openWindow = () =>
  new Invoke(binary, {
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
  });

function fresh(): Invoke {
  home = mkdtempSync(join(tmpdir(), 'tarnwell-station-test-'));
  invoke = openWindow();
  return invoke;
}

afterEach(async () => {
  expect(await invoke.end()).toBe(0);
  // Whatever happened, the key never came back out of the native side.
  for (const line of invoke.lines) expect(JSON.stringify(line)).not.toContain(station.key);
  rmSync(home, { recursive: true, force: true });
  await station.sim('/_sim/misbehave', undefined, 'DELETE');
});

const body = (messages: Line[]) =>
  Buffer.concat(messages.filter((m) => m.bytes !== undefined).map((m) => Buffer.from(m.bytes!, 'base64'))).toString();

const relay = (id: string, path: string, channel: number, method = 'GET') => ({
  'x-station-id': id,
  'x-station-method': method,
  'x-station-path': path,
  'x-station-channel': `__CHANNEL__:${channel}`,
});

describe('the native core and a station', () => {
  it('checks and keeps a station key, then relays requests with it', async () => {
    const app = fresh();
    expect(await app.call('station_check', { url: station.url, key: station.key })).toEqual({ ok: 200 });
    expect(await app.call('station_check', { url: station.url, key: 'WRONG' })).toEqual({ ok: 401 });
    const saved = await app.call('station_save', { url: station.url + '/', key: station.key });
    const info = saved.ok as { id: string; url: string; current: boolean };
    expect(info).toMatchObject({ url: station.url, current: true });

    const head = await app.fetch(relay(info.id, '/api/v1/sessions/me', 1));
    expect(head.ok).toMatchObject({ status: 200, status_text: 'OK' });
    const messages = await app.closed(1);
    expect(messages.at(-1)).toEqual({ channel: 1, json: '{"end":true}' });
    expect(JSON.parse(body(messages))).toMatchObject({ kind: 'station' });
  });

  it('signs in with a password, relays as that account and signs out on the station', async () => {
    const app = fresh();
    const signed = await app.call('station_sign_in', { url: station.url, username: ' maya ', password: 'maya-demo-password' });
    const answer = signed.ok as { station: { id: string }; account: unknown; expires_ms: number };
    expect(answer.expires_ms).toBeGreaterThan(0);
    const id = answer.station.id;

    await app.fetch(relay(id, '/api/v1/sessions/me', 2));
    expect(JSON.parse(body(await app.closed(2)))).toMatchObject({ role: 'presenter' });

    const open = async () =>
      (await station.sim('/_sim/state')).sessions.filter((s: { ended_ms?: number | null }) => s.ended_ms == null).length;
    const openBefore = await open();
    expect(await app.call('station_sign_out')).toEqual({ ok: null });
    expect(await open()).toBe(openBefore - 1);
    expect(await app.call('station_last')).toEqual({ ok: station.url });
    expect(await app.fetch(relay(id, '/health', 3))).toEqual({ error: 'no station is set up' });
  });

  it('relays with the key another window keeps, and with none once another window signs out', async () => {
    const app = fresh();
    const saved = await app.call('station_save', { url: station.url, key: station.key });
    const id = (saved.ok as { id: string }).id;
    const me = async (channel: number) => {
      const head = await app.fetch(relay(id, '/api/v1/sessions/me', channel));
      await app.closed(channel);
      return head.ok;
    };
    expect(await me(5)).toMatchObject({ status: 200 });
    expect(await me(6)).toMatchObject({ status: 200 });

    const other = openWindow();
    expect(await other.call('station_save', { url: station.url, key: 'WRONG' })).toMatchObject({ ok: { id } });
    expect(await me(7)).toMatchObject({ status: 401 });
    expect(await other.call('station_sign_out')).toEqual({ ok: null });
    expect(await other.end()).toBe(0);
    expect(await app.fetch(relay(id, '/health', 8))).toEqual({ error: 'no station is set up' });
  });

  it('signs in with a code sent by e-mail', async () => {
    const app = fresh();
    await station.sim('/_sim/outbox', undefined, 'DELETE');
    const who = { url: station.url, username: 'noor', email: 'noor@example.org' };
    expect(await app.call('station_code_ask', who)).toEqual({ ok: null });
    const { emails } = await station.sim('/_sim/outbox');
    expect(emails).toHaveLength(1);
    expect(await app.call('station_code_finish', { ...who, code: 'nope' })).toEqual({
      error: 'That code does not match, or has run out. Ask for a new one.',
    });
    const finished = await app.call('station_code_finish', { ...who, code: ` ${emails[0].code} ` });
    expect(finished.ok).toMatchObject({ station: { url: station.url, current: true } });
  });

  it('turns the station ending a sign-in into an unauthorized answer', async () => {
    const app = fresh();
    const signed = await app.call('station_sign_in', { url: station.url, username: 'sam', password: 'sam-demo-password' });
    const id = (signed.ok as { station: { id: string } }).station.id;
    await station.sim('/_sim/misbehave', { login: 'all' });
    const head = await app.fetch(relay(id, '/api/v1/studio', 4));
    expect(head.ok).toMatchObject({ status: 401, status_text: 'Unauthorized', content_type: 'application/json' });
    expect(await app.closed(4)).toEqual([
      { channel: 4, bytes: Buffer.from('{"error":"Your sign-in has ended. Sign in again."}').toString('base64') },
      { channel: 4, json: '{"end":true}' },
    ]);
  });

  it('refuses a wrong password in the station’s words and keeps nothing', async () => {
    const app = fresh();
    const refused = await app.call('station_sign_in', { url: station.url, username: 'maya', password: 'wrong' });
    expect(typeof refused.error).toBe('string');
    expect(await app.call('stations_list')).toMatchObject({ ok: { current: null, stations: [] } });
  });
});
