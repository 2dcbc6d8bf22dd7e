// The update engine through tarnwell-invoke: a build without an update
// endpoint, and a rollback of a fake AppImage that waits while the
// simulated station has strips open on its desk, then restores the kept
// copy and names the program to start again.

import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startStation, type SimStation } from '../support/station';
import { Invoke } from '../support/invoke';

const build = process.env.TARNWELL_BUILD ?? 'build';
const binary = join(build, 'apps/studio/native/tarnwell-invoke');
// A build made with an update endpoint would ask that server; only a build
// without one can be checked here without a network.
const cache = existsSync(join(build, 'CMakeCache.txt')) ? readFileSync(join(build, 'CMakeCache.txt'), 'utf8') : '';
const builtWithEndpoint = /^TARNWELL_UPDATE_ENDPOINT:STRING=.+$/m.test(cache);

const running = '#!/bin/sh\necho 1.1.0\n';
const earlier = '#!/bin/sh\necho 1.0.5\n';

let station: SimStation;
let home: string;
let appimage: string;
let data: string;

beforeAll(async () => {
  station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
});
afterAll(async () => {
  await station?.stop();
});

// A home with a running AppImage and a kept copy of 1.0.5 to roll back to.
function fresh(env: Record<string, string> = {}): Invoke {
  home = mkdtempSync(join(tmpdir(), 'tarnwell-update-test-'));
  appimage = join(home, 'apps', 'Tarnwell.AppImage');
  data = join(home, 'data', 'org.tarnwell.studio');
  mkdirSync(join(home, 'apps'));
  mkdirSync(data, { recursive: true });
  writeFileSync(appimage, running);
  chmodSync(appimage, 0o751);
  writeFileSync(join(data, 'previous.AppImage'), earlier, { mode: 0o600 });
  writeFileSync(join(data, 'updates.json'), '{"previous":"1.0.5","skip":null}');
  return new Invoke(binary, {
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
    APPIMAGE: appimage,
    ...env,
  });
}

afterEach(() => {
  rmSync(home, { recursive: true, force: true });
});

// Opens or closes a strip on the station's desk as a presenter would.
async function desk(op: 'on_air' | 'mute', identity: string, on: boolean) {
  const answer = await fetch(station.url + '/api/v1/desk/commands', {
    method: 'POST',
    headers: { authorization: `Bearer ${station.key}`, 'content-type': 'application/json' },
    body: JSON.stringify({ op, identity, on }),
  });
  expect(answer.status).toBe(200);
}

async function openStrips(): Promise<string[]> {
  const answer = await fetch(station.url + '/api/v1/studio', { headers: { authorization: `Bearer ${station.key}` } });
  const view = (await answer.json()) as { sources: { identity: string; on_air: boolean; mute: boolean }[] };
  return view.sources.filter((s) => s.on_air && !s.mute).map((s) => s.identity);
}

describe('the update engine through tarnwell-invoke', () => {
  it.skipIf(builtWithEndpoint)('answers a build without an endpoint as not enabled', async () => {
    const app = fresh();
    expect(await app.call('update_check')).toEqual({
      ok: { enabled: false, current: '1.1.0', available: null, previous: '1.0.5' },
    });
    expect(await app.call('update_download', { progress: '__CHANNEL__:1' })).toEqual({
      error: 'no update has been found; check first',
    });
    expect(await app.call('update_install')).toEqual({ error: 'no update has been found; check first' });
    expect(await app.end()).toBe(0);
  });

  it('rolls back only once nothing is open on the desk, then names the program to start', async () => {
    const app = fresh();
    expect((await app.call('station_save', { url: station.url, key: station.key })).ok).toBeTruthy();
    const open = await openStrips();
    expect(open).toHaveLength(2);

    expect(await app.call('update_rollback')).toEqual({
      error: 'The station is on air: 2 strips are open on the desk. Updating waits until nothing is open.',
    });
    await desk('mute', open[0], true);
    expect(await app.call('update_rollback')).toEqual({
      error: 'The station is on air: 1 strip is open on the desk. Updating waits until nothing is open.',
    });
    expect(readFileSync(appimage, 'utf8')).toBe(running);
    expect(readFileSync(join(data, 'updates.json'), 'utf8')).toBe('{"previous":"1.0.5","skip":null}');

    await desk('on_air', open[1], false);
    app.send({ command: 'update_rollback', args: {} });
    expect(await app.end()).toBe(0);
    expect(app.lines.at(-1)).toEqual({ restart: appimage });

    expect(execFileSync(appimage, { encoding: 'utf8' })).toBe('1.0.5\n');
    expect(statSync(appimage).mode & 0o7777).toBe(0o751);
    expect(readFileSync(join(data, 'updates.json'), 'utf8')).toBe('{"previous":null,"skip":"1.1.0"}');
    expect(existsSync(join(data, 'previous.AppImage'))).toBe(false);
    expect(existsSync(join(home, 'apps', 'Tarnwell.rollback'))).toBe(false);
  });

  it('offers no rollback outside an AppImage', async () => {
    const app = fresh({ APPIMAGE: 'apps/Tarnwell.AppImage' });
    expect(await app.call('update_rollback')).toEqual({
      error: 'only an AppImage can roll back from here; install the earlier package by hand',
    });
    if (!builtWithEndpoint) expect((await app.call('update_check')).ok).toMatchObject({ previous: null });
    expect(await app.end()).toBe(0);
    expect(readFileSync(appimage, 'utf8')).toBe(running);
  });
});
