import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demoPassword } from './seed.ts';
import { startStation, type Station, type StationOptions } from './station.ts';
import { World } from './world.ts';

// Helpers shared by the tests: a station in this process on a free port, and
// small request functions that speak to it as the app does.

export const testKey = 'TEST-STATION-KEY';
export const testClock = Date.parse('2026-12-16T10:00:00Z');

export async function testStation(options: Partial<StationOptions> = {}): Promise<Station> {
  const station = await startStation({
    port: 0,
    seed: 'demo',
    clock: testClock,
    key: testKey,
    // A folder that holds no interface, unless a test gives one.
    uiDir: join(mkdtempSync(join(tmpdir(), 'station-sim-')), 'absent'),
    version: '1.1.0',
    ...options,
  });
  if (typeof station === 'string') throw new Error(station);
  return station;
}

export interface Call {
  method?: string;
  token?: string | null;
  body?: unknown;
  headers?: Record<string, string>;
}

export async function call(station: Station, path: string, init: Call = {}): Promise<Response> {
  const headers: Record<string, string> = { ...init.headers };
  const token = init.token === undefined ? testKey : init.token;
  if (token !== null) headers.Authorization = `Bearer ${token}`;
  if (init.body !== undefined) headers['Content-Type'] = 'application/json';
  return fetch(station.url + path, {
    method: init.method ?? (init.body === undefined ? 'GET' : 'POST'),
    headers,
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
    redirect: 'manual',
  });
}

export async function callJson(station: Station, path: string, init: Call = {}): Promise<{ status: number; body: any }> {
  const res = await call(station, path, init);
  const text = await res.text();
  return { status: res.status, body: text === '' ? null : JSON.parse(text) };
}

// Signs a demo account in with its password and gives its token.
export async function signIn(station: Station, username: string): Promise<string> {
  const { status, body } = await callJson(station, '/api/v1/sessions', {
    token: 'sign-in',
    body: { password: demoPassword(username), username },
  });
  if (status !== 201) throw new Error(`sign-in of ${username} answered ${status}`);
  return body.token as string;
}

// Reads a server-sent event stream as raw text until `until` holds or the
// time runs out, then stops reading.
export async function readStream(
  station: Station,
  path: string,
  token: string | null,
  until: (text: string) => boolean,
  ms: number,
): Promise<{ status: number; text: string; ended: boolean; headers: Headers }> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ms);
  const res = await fetch(station.url + path, {
    headers: token === null ? {} : { Authorization: `Bearer ${token}` },
    signal: controller.signal,
  });
  let text = '';
  let ended = false;
  const decoder = new TextDecoder();
  try {
    const reader = res.body!.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        ended = true;
        break;
      }
      text += decoder.decode(value, { stream: true });
      if (until(text)) break;
    }
    await reader.cancel().catch(() => undefined);
  } catch (err) {
    if ((err as Error).name !== 'AbortError') throw err;
  } finally {
    clearTimeout(timer);
    controller.abort();
  }
  return { status: res.status, text, ended, headers: res.headers };
}

// The JSON payloads of the data frames in a stream's text.
export function snapshots(text: string): any[] {
  return text
    .split('\n\n')
    .map((frame) => frame.split('\n').filter((l) => l.startsWith('data:')).map((l) => l.slice(5).trimStart()).join('\n'))
    .filter((data) => data !== '')
    .map((data) => JSON.parse(data));
}

// A station's world without a server, for tests of the studio's own rules.
// Each test closes what it made.
export function testWorld(seed: 'demo' | 'empty' = 'demo'): World {
  return new World({ seed, clock: testClock, key: testKey, version: '1.1.0', keepAliveMs: 60_000 });
}

// The snapshot as the station key sees it, after the studio caught up.
export function viewOf(world: World): any {
  world.studio.advance();
  return world.snapshot({ kind: 'station' });
}
