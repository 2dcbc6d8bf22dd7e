// The real app on the simulated station: the window frame comes up live, its
// studio stream and requests flowing through the native relay, and a change
// at the station shows without a reload.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startApp, type Driver } from './webdriver';
import { startStation, type SimStation } from '../support/station';
import { Invoke } from '../support/invoke';

const build = resolve(process.env.TARNWELL_BUILD ?? 'build');
const native = join(build, 'apps/studio/native');
const shots = join(build, 'screenshots');

describe('the app on a station', () => {
  let station: SimStation;
  let app: Driver;
  let home: string;

  beforeAll(async () => {
    station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
    home = mkdtempSync(join(tmpdir(), 'tarnwell-app-test-'));
    // Keys go to a private key file: no secret store answers on this bus.
    const env = {
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
    };
    const book = new Invoke(join(native, 'tarnwell-invoke'), env);
    const saved = await book.call('station_save', { url: station.url, key: station.key });
    expect(saved.ok).toMatchObject({ url: station.url, current: true });
    expect(await book.end()).toBe(0);
    app = await startApp(join(native, 'tarnwell-studio'), [], env);
  });

  afterAll(async () => {
    await app?.close();
    await station?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('comes up live through the relay and never sees the key', async () => {
    const link = await app.waitFor<string>(
      `const chip = document.querySelector('[data-link]');
       return chip?.dataset.link === 'live' ? chip.textContent.trim() : null;`,
      20_000,
    );
    expect(link).toContain('Connected');
    const page = await app.execute<string>(
      `return document.documentElement.outerHTML + JSON.stringify(localStorage) + JSON.stringify(sessionStorage);`,
    );
    expect(page).not.toContain(station.key);
    // The first snapshot fills the desk's place; the picture is taken once
    // it has been drawn.
    await app.waitFor(`return document.querySelector('[data-lamp]')?.dataset.lamp === 'on-air';`);
    await new Promise((r) => setTimeout(r, 500));
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'app-frame-live.png'), await app.screenshot());
  });

  it('shows a change at the station without a reload', async () => {
    const marker = await app.execute<number>(`return (window.__relayProbe = Date.now());`);
    await station.sim('/_sim/studio', { op: 'join', identity: 'guest-e2e', name: 'Wren Guest', role: 'guest', slot: 5 });
    const seen = await app.waitFor<boolean>(
      `return document.body.innerText.includes('Wren Guest');`,
      10_000,
    );
    expect(seen).toBe(true);
    expect(await app.execute<number>(`return window.__relayProbe;`)).toBe(marker);
  });
});
