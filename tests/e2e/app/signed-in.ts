// The real app started on a simulated station with a person already signed
// in, in a home of its own: the sign-in goes through tarnwell-invoke, as it
// would have been made in an earlier run of the app, and the app comes up on
// that station's studio.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, expect } from 'vitest';
import { startApp, type Driver } from './webdriver';
import { startStation, type SimStation } from '../support/station';
import { Invoke } from '../support/invoke';

export const build = resolve(process.env.TARNWELL_BUILD ?? 'build');
export const native = join(build, 'apps/studio/native');

export interface SignedInApp {
  app: Driver;
  /** The sign-in's answer: the station's record and the account. */
  signedIn: unknown;
  /** Ends the app and removes its home. */
  close(): Promise<void>;
}

export async function startSignedIn(
  program: 'tarnwell-studio' | 'tarnwell-studio-probe',
  station: SimStation,
  username: string,
  password: string,
): Promise<SignedInApp> {
  const home = mkdtempSync(join(tmpdir(), 'tarnwell-app-test-'));
  // Keys go to a private key file: no secret store answers on this bus.
  const env = {
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
  };
  const book = new Invoke(join(native, 'tarnwell-invoke'), env);
  const signed = await book.call('station_sign_in', { url: station.url, username, password });
  expect(signed.ok).toMatchObject({ station: { url: station.url, current: true } });
  expect(await book.end()).toBe(0);
  const app = await startApp(join(native, program), [], env);
  return {
    app,
    signedIn: signed.ok,
    async close() {
      try {
        await app.close();
      } finally {
        rmSync(home, { recursive: true, force: true });
      }
    },
  };
}

export interface MayaOnDemo {
  station: SimStation;
  app: Driver;
}

/**
 * The demo station with its clock held, and the app on it with Maya signed
 * in, started before the file's tests and ended after them.
 */
export function useMayaOnDemo(): MayaOnDemo {
  const shared = {} as MayaOnDemo;
  let started: SignedInApp | undefined;
  beforeAll(async () => {
    shared.station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
    started = await startSignedIn('tarnwell-studio', shared.station, 'maya', 'maya-demo-password');
    shared.app = started.app;
  });
  afterAll(async () => {
    await started?.close();
    await shared.station?.stop();
  });
  return shared;
}
