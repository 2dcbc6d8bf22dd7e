// Leaving a station while a talk key is held, in the real app: Maya holds S
// to talk to strip 2 and then leaves by each way there is (a switch to her
// other station, signing out, the station ending her sign-in, removing the
// station, the program being asked to end). Each time the station she left must stop listing the talk pair:
// what counts is the station's own picture, not the page's.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startApp, type Driver } from './webdriver';
import { startStation, type SimStation } from '../support/station';
import { Invoke } from '../support/invoke';

const build = resolve(process.env.TARNWELL_BUILD ?? 'build');
const native = join(build, 'apps/studio/native');

const ENTER = '\uE007';
const MAYA = 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03';
const TOM = 'guest-tom-reyes';

describe('leaving a station with a talk key held', () => {
  let first: SimStation;
  let second: SimStation;
  let app: Driver;
  let home: string;

  /** The talkback pairs a station holds now, asked with its key outside the app. */
  async function talk(station: SimStation): Promise<{ identity: string; to: string }[]> {
    const answer = await fetch(`${station.url}/api/v1/studio`, { headers: { Authorization: `Bearer ${station.key}` } });
    expect(answer.status).toBe(200);
    return ((await answer.json()) as { talk: { identity: string; to: string }[] }).talk;
  }

  async function eventually<T>(what: () => Promise<T>, ok: (value: T) => boolean, timeoutMs = 20_000): Promise<T> {
    const end = Date.now() + timeoutMs;
    let seen: T | string = 'nothing yet';
    for (;;) {
      try {
        seen = await what();
        if (ok(seen)) return seen;
      } catch (failure) {
        // The page's scripts fail while it reloads; asking again is enough.
        seen = String(failure);
      }
      if (Date.now() > end) throw new Error(`timed out; last seen: ${JSON.stringify(seen)}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  const page = <T>(script: string) => () => app.execute<T>(script);

  /** Clicks the enabled button that the selector finds and whose words begin as given. */
  const clickOn = (selector: string, words = '') =>
    eventually(
      page<boolean>(`const button = [...document.querySelectorAll(${JSON.stringify(selector)})]
        .find((b) => !b.disabled && b.textContent.replace(/\\s+/g, ' ').trim().startsWith(${JSON.stringify(words)}));
        button?.click();
        return button !== undefined;`),
      (clicked) => clicked,
    );

  /** Waits until the window is on a station, its link live and strip 2 on the desk. */
  const onTheDesk = () =>
    eventually(
      page<boolean>(`return document.querySelector('[data-link]')?.dataset.link === 'live' && document.querySelector('[data-panel="desk.tile.2"]') !== null;`),
      (ready) => ready,
    );

  /** Holds S, Maya's talk to Tom on strip 2, until the station lists the pair. */
  async function holdTalk(station: SimStation): Promise<void> {
    await onTheDesk();
    await app.keyDown('s');
    expect(await eventually(() => talk(station), (pairs) => pairs.length > 0)).toEqual([{ identity: MAYA, to: TOM }]);
  }

  /** Waits until the station no longer lists any talk, then lets the key up. */
  async function talkEnded(station: SimStation): Promise<void> {
    expect(await eventually(() => talk(station), (pairs) => pairs.length === 0)).toEqual([]);
    await app.keyUp('s');
  }

  async function signInAgain(): Promise<void> {
    await eventually(page<boolean>(`return document.getElementById('si-password') !== null;`), (shown) => shown);
    await app.execute(`for (const [id, value] of [['si-username', 'maya'], ['si-password', 'maya-demo-password']]) {
      const field = document.getElementById(id);
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }
    document.getElementById('si-password').focus();`);
    await app.press(ENTER);
    await onTheDesk();
  }

  /** The app's own process: the program this test's home was given to. */
  function appProcess(): number {
    const program = join(native, 'tarnwell-studio');
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        if (readlinkSync(`/proc/${entry}/exe`) !== program) continue;
        const environment = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
        if (environment.includes(`XDG_CONFIG_HOME=${join(home, 'config')}`)) return Number(entry);
      } catch {
        // A process that ended while it was looked at is not the app.
      }
    }
    throw new Error('the app is not running');
  }

  /** Whether the process still runs: an ended one not yet reaped does not. */
  const running = (pid: number) => async () => {
    try {
      return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch {
      return false;
    }
  };

  beforeAll(async () => {
    [first, second] = await Promise.all([
      startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']),
      startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']),
    ]);
    home = mkdtempSync(join(tmpdir(), 'tarnwell-leaving-test-'));
    // Keys go to a private key file: no secret store answers on this bus.
    const env = {
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
    };
    // Maya is signed in to both; the first stays the window's station.
    const book = new Invoke(join(native, 'tarnwell-invoke'), env);
    for (const [station, current] of [[first, true], [second, false]] as const) {
      const signed = await book.call('station_sign_in', { url: station.url, username: 'maya', password: 'maya-demo-password' });
      expect(signed.ok).toMatchObject({ station: { url: station.url, current } });
    }
    expect(await book.end()).toBe(0);
    app = await startApp(join(native, 'tarnwell-studio'), [], env);
  });

  afterAll(async () => {
    // The last test ends the program, so its session may be gone already.
    await app?.close().catch(() => undefined);
    await Promise.all([first?.stop(), second?.stop()]);
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('lets the talk go at the station it switches away from', async () => {
    await holdTalk(first);
    await clickOn('[data-panel="studio.station"]');
    await clickOn('button[data-station]:not([data-current])');
    // Tom is on air at the first station, so the manager asks before leaving it.
    await clickOn('[data-leave-primary]');
    await talkEnded(first);
    await onTheDesk();
    expect(await talk(second)).toEqual([]);
  });

  it('lets the talk go before signing out from the account dialog', async () => {
    await holdTalk(second);
    await clickOn('button[data-account]');
    await clickOn('[data-panel="studio.account"] button', 'Sign out');
    await talkEnded(second);
    await signInAgain();
  });

  it('lets the talk go when the window signs in again after the station ended its sign-in', async () => {
    await holdTalk(second);
    // The station drops the studio stream and turns its reconnection down as
    // if the sign-in had ended; the window then asks to sign in again.
    await second.sim('/_sim/misbehave', {
      stream: 'drop',
      refuse: [{ path: '/api/v1/studio/events', kind: 'error', status: 401, error: 'Your sign-in has ended. Sign in again.', times: 1 }],
    });
    await eventually(page<boolean>(`return document.querySelector('[data-panel="studio.session-ended"]') !== null;`), (shown) => shown);
    await second.sim('/_sim/misbehave', undefined, 'DELETE');
    expect(await talk(second)).toEqual([{ identity: MAYA, to: TOM }]);
    await clickOn('[data-panel="studio.session-ended"] button', 'Sign in again');
    await talkEnded(second);
    await signInAgain();
  });

  it('lets the talk go before removing the station the window is on', async () => {
    await holdTalk(second);
    await clickOn('[data-panel="studio.station"]');
    await clickOn('button[data-current] ~ button[aria-expanded]');
    await clickOn('[data-panel="studio.stations"] button', 'Remove…');
    await clickOn('[data-panel="studio.stations"] button.primary', 'Remove');
    await clickOn('[data-leave-primary]');
    await talkEnded(second);
  });

  // Closing the window and the desktop session ending take the same way out,
  // which a signal can reach without a window manager: the program leaves
  // its station before it ends.
  it('lets the talk go before the program ends when it is asked to', async () => {
    // With the station it was on removed, the window offers the one left.
    await clickOn('button', 'KR Kestrel Radio');
    await holdTalk(first);
    const pid = appProcess();
    process.kill(pid, 'SIGTERM');
    expect(await eventually(() => talk(first), (pairs) => pairs.length === 0)).toEqual([]);
    expect(await eventually(running(pid), (alive) => !alive, 10_000)).toBe(false);
  });
});
