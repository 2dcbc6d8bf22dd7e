// Getting into stations and moving between them in the real app, on two
// simulated stations: a key, a password and an e-mailed code as the ways in,
// their refusals, switching with the leave question and the arrival note,
// the station ending the sign-in, a change of password, and signing out and
// removing. One app process runs the cases in order, as one person would.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startApp, type Driver } from './webdriver';
import { startStation, type SimStation } from '../support/station';

const build = resolve(process.env.TARNWELL_BUILD ?? 'build');
const native = join(build, 'apps/studio/native');
const shots = join(build, 'screenshots');

// WebDriver key values.
const ENTER = '\uE007';
const ESCAPE = '\uE00C';
const ARROW_DOWN = '\uE015';
const CONTROL = '\uE009';
const SHIFT = '\uE008';

const BUTTON_BY_TEXT = `
  const words = (node) => node.textContent.replace(/\\s+/g, ' ').trim();
  const find = (text) => [...document.querySelectorAll('button')].find((b) => words(b) === text || words(b).startsWith(text + ' '));
`;

describe('stations in the app', () => {
  let kestrel: SimStation;
  let fresh: SimStation;
  let app: Driver;
  let home: string;

  // Page scripts fail while the page reloads; waiting simply asks again.
  async function until<T>(script: string, timeoutMs = 15_000): Promise<T> {
    const end = Date.now() + timeoutMs;
    let last: unknown = null;
    for (;;) {
      try {
        const value = await app.execute<T>(script);
        if (value) return value;
        last = value;
      } catch (failure) {
        last = failure;
      }
      if (Date.now() > end) throw new Error(`timed out waiting for: ${script}\nlast: ${String(last)}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  const untilText = (text: string, timeoutMs?: number) =>
    until<boolean>(`return document.body.innerText.includes(${JSON.stringify(text)});`, timeoutMs);

  async function click(text: string): Promise<void> {
    const found = await until<boolean>(`${BUTTON_BY_TEXT}
      const button = find(${JSON.stringify(text)});
      if (!button || button.disabled) return false;
      button.click();
      return true;`);
    expect(found).toBe(true);
  }

  async function fill(id: string, value: string): Promise<void> {
    await until<boolean>(`const field = document.getElementById(${JSON.stringify(id)});
      if (!field) return false;
      field.focus();
      field.value = ${JSON.stringify(value)};
      field.dispatchEvent(new Event('input', { bubbles: true }));
      return true;`);
  }

  /** Submits the form of a field with the Enter key, as a person would. */
  async function enterIn(id: string): Promise<void> {
    await app.execute(`document.getElementById(${JSON.stringify(id)}).focus();`);
    await app.press(ENTER);
  }

  const errorUnder = (id: string) =>
    until<string>(`return document.getElementById(${JSON.stringify(`${id}-error`)})?.textContent.trim() ?? '';`);
  const formError = () => until<string>(`return document.querySelector('.form-error')?.textContent.trim() ?? '';`);
  const focused = () => app.execute<string>(`return document.activeElement?.textContent.replace(/\\s+/g, ' ').trim() ?? '';`);

  async function shot(name: string): Promise<void> {
    // Give the last change a frame or two to be drawn.
    await new Promise((r) => setTimeout(r, 400));
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, name), await app.screenshot());
  }

  // The title of the app's window as the desktop shows it.
  function windowTitle(): string {
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
    const titles = [...tree.matchAll(/"([^"]*Tarnwell[^"]*)"/g)].map((match) => match[1]);
    return titles[0] ?? '';
  }

  async function untilTitle(title: string): Promise<void> {
    const end = Date.now() + 10_000;
    while (windowTitle() !== title) {
      if (Date.now() > end) throw new Error(`the window title stayed "${windowTitle()}", not "${title}"`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  // Waits until the window is on a station with its studio up and its link
  // to the station live.
  const untilLive = () =>
    until<boolean>(`return document.querySelector('[data-link]')?.dataset.link === 'live';`, 20_000);

  async function signInScreen(heading: string): Promise<void> {
    await until<boolean>(`return document.querySelector('[data-panel="setup.sign-in"] h1')?.textContent === ${JSON.stringify(heading)};`);
  }

  beforeAll(async () => {
    [kestrel, fresh] = await Promise.all([
      startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']),
      startStation(['--seed', 'empty', '--key', 'NEW-STATION-TEST-KEY']),
    ]);
    home = mkdtempSync(join(tmpdir(), 'tarnwell-stations-test-'));
    app = await startApp(join(native, 'tarnwell-studio'), [], {
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      // No secret store answers here: keys go to private key files.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
    });
  });

  afterAll(async () => {
    await app?.close();
    await Promise.all([kestrel?.stop(), fresh?.stop()]);
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('adds a first station with its key, after a key it refuses', async () => {
    await signInScreen('Sign in');
    await shot('app-sign-in.png');
    await click('Use the station key instead');
    await signInScreen('Connect with the station key');
    await fill('si-address', fresh.url);
    await fill('si-key', 'NOT-THE-KEY');
    await enterIn('si-key');
    expect(await errorUnder('si-key')).toBe('The station refused that key.');

    await fill('si-key', fresh.key);
    await enterIn('si-key');
    await untilLive();
    await untilText('New station');
    await untilTitle('New station · Tarnwell');
    const account = await until<string>(`return document.querySelector('button[data-account]')?.title;`);
    expect(account).toBe('Station key · admin');
  });

  it('adds a second station by password over the first, and switches to it', async () => {
    await until<boolean>(`document.querySelector('[data-panel="studio.station"]')?.click(); return true;`);
    await until<boolean>(`return document.querySelector('[data-panel="studio.stations"]') !== null;`);
    await click('Add a station…');
    await signInScreen('Add a station');
    await untilText('The other station’s address, then your username and password there. New station carries on underneath.');
    await fill('si-address', kestrel.url);
    await fill('si-username', 'maya');
    await fill('si-password', 'not-her-password');
    await enterIn('si-password');
    expect(await formError()).toBe('That username and password do not match an account here.');
    expect(await app.execute<string>(`return document.getElementById('si-password').value;`)).toBe('not-her-password');

    await fill('si-password', 'maya-demo-password');
    await enterIn('si-password');
    await until<boolean>(`return document.querySelector('[data-panel="setup.sign-in"]') === null && document.body.innerText.includes('You are on Kestrel Radio');`, 20_000);
    await untilText('Signed in as Maya Okafor, presenter.');
    await shot('app-arrival.png');
    await untilTitle('Kestrel Radio · Tarnwell');
    expect(await app.execute<string>(`return document.querySelector('button[data-account]').title;`)).toBe(
      'Maya Okafor · presenter',
    );
  });

  it('opens the manager from the station button with the keyboard alone, and asks before leaving a desk on air', async () => {
    await untilLive();
    // The demo station's desk has Maya and a guest on air.
    await until<boolean>(`return document.querySelector('[data-panel="studio.station"]') !== null;`);
    await app.execute(`document.querySelector('[data-panel="studio.station"]').focus();`);
    await app.press(ENTER);
    await until<boolean>(`return document.querySelector('[data-panel="studio.stations"]') !== null;`);
    // Focus goes to the station this window is not on, and the arrows move
    // through the rows, round the end.
    await until<boolean>(`return document.activeElement?.dataset.station !== undefined;`);
    expect(await focused()).toMatch(/^NS New station /);
    const rows = await app.execute<string[]>(
      `return [...document.querySelectorAll('button[data-station]')].map((b) => b.textContent.replace(/\\s+/g, ' ').trim());`,
    );
    expect(rows).toEqual([
      `NS New station ${fresh.url.replace('http://', '')} · the station key`,
      `KR Kestrel Radio This window ${kestrel.url.replace('http://', '')} · Maya Okafor, presenter`,
    ]);
    await shot('app-station-manager.png');
    await app.press(ARROW_DOWN);
    expect(await focused()).toMatch(/^KR Kestrel Radio/);
    await app.press(ARROW_DOWN);
    expect(await focused()).toMatch(/^NS New station/);
    await app.press(ESCAPE);
    await until<boolean>(`return document.querySelector('[data-panel="studio.stations"]') === null;`);
    expect(await app.execute<string | undefined>(`return document.activeElement?.dataset.panel;`)).toBe('studio.station');

    // The studio's own key for the manager opens it from anywhere.
    await app.execute(`document.activeElement.blur();`);
    await app.press([CONTROL, SHIFT, 's']);
    await until<boolean>(`return document.activeElement?.dataset.station !== undefined;`);
    await app.press(ENTER);
    await until<boolean>(`return document.querySelector('[data-panel="studio.stations.leave"]') !== null;`);
    const question = await app.execute<string>(`return document.querySelector('[data-panel="studio.stations.leave"]').innerText;`);
    expect(question).toContain('Leave Kestrel Radio while it is on air?');
    expect(question).toContain('This window stops controlling it. Nobody here can mute, dump or take a call on Kestrel Radio until you switch back.');
    expect(await focused()).toBe('Switch to New station ⏎');
    await shot('app-leave-question.png');

    await app.press(ENTER);
    await until<boolean>(`return document.body.innerText.includes('You are on New station');`, 20_000);
    await untilText('Signed in with the station key. Kestrel Radio carries on without this window.');
    await untilTitle('New station · Tarnwell');
  });

  it('signs out from the account dialog and back in with an e-mailed code, after a wrong code', async () => {
    await untilLive();
    await app.execute(`document.querySelector('button[data-account]').focus();`);
    await app.press(ENTER);
    await until<boolean>(`return document.querySelector('[data-panel="studio.account"]') !== null;`);
    expect(await app.execute<string>(`return document.querySelector('[data-panel="studio.account"]').innerText;`)).toContain(
      'The station key, with every admin right.',
    );
    await shot('app-account-station-key.png');
    await click('Sign out');

    await signInScreen('Sign in to New station');
    expect(await app.execute<string>(`return document.getElementById('si-address').value;`)).toBe(fresh.url);
    await click('Email me a code instead');
    await fresh.sim('/_sim/outbox', undefined, 'DELETE');
    await fill('si-username', 'admin');
    await fill('si-email', 'admin@example.org');
    await enterIn('si-email');
    await until<boolean>(`return document.getElementById('si-code') !== null;`);
    await untilText('If that username and address belong to an account here, a code is on its way.');
    await shot('app-sign-in-code.png');
    const { emails } = (await fresh.sim('/_sim/outbox')) as { emails: { to: string; code: string }[] };
    expect(emails.map((email) => email.to)).toEqual(['admin@example.org']);
    const code = emails[0]!.code;

    await fill('si-code', code === '000000' ? '111111' : '000000');
    await enterIn('si-code');
    expect(await formError()).toBe('That code does not match, or has run out. Ask for a new one.');
    await fill('si-code', `${code.slice(0, 3)} ${code.slice(3)}`);
    await enterIn('si-code');
    await untilLive();
    expect(await until<string>(`return document.querySelector('button[data-account]')?.title;`)).toBe(
      'Station admin · admin',
    );
  });

  it('changes the password, with the station’s refusals under their fields', async () => {
    await click('Signed in as Station admin · admin');
    await click('Change your password…');
    await until<boolean>(`return document.activeElement?.id === 'ac-current';`);
    await fill('ac-current', 'not-the-password');
    await fill('ac-new', 'a longer new password');
    await enterIn('ac-new');
    expect(await errorUnder('ac-current')).toBe('That is not your current password.');
    expect(await app.execute<string>(`return document.activeElement?.id;`)).toBe('ac-current');
    await shot('app-change-password.png');

    await fresh.sim('/_sim/misbehave', {
      refuse: [{ path: '/api/v1/sessions/me/password', kind: 'field', field: 'new', error: 'That password is too easy to guess.', times: 1 }],
    });
    await fill('ac-current', 'admin-demo-password');
    await enterIn('ac-new');
    expect(await errorUnder('ac-new')).toBe('That password is too easy to guess.');
    expect(await app.execute<boolean>(`return document.getElementById('ac-current-error') === null;`)).toBe(true);

    await enterIn('ac-new');
    await untilText('Password changed. Your other sign-ins have ended; this one stays.');
    expect(await app.execute<boolean>(`return document.getElementById('ac-current') === null;`)).toBe(true);
    await shot('app-account.png');
    await app.press(ESCAPE);
    await until<boolean>(`return document.querySelector('[data-panel="studio.account"]') === null;`);
    expect(await app.execute<boolean>(`return document.activeElement?.dataset.account !== undefined;`)).toBe(true);
  });

  it('shows the session-ended dialog when the station ends the sign-in, and signs in again', async () => {
    const state = (await fresh.sim('/_sim/state')) as { sessions: { token: string; ended_ms?: number | null }[] };
    const tokens = state.sessions.map((session) => session.token);
    for (const token of tokens) {
      await fetch(`${fresh.url}/api/v1/sessions/me`, { method: 'DELETE', headers: { Authorization: `Bearer ${token}` } });
    }
    await until<boolean>(`return document.querySelector('[data-panel="studio.session-ended"]') !== null;`, 20_000);
    const dialog = await app.execute<string>(`return document.querySelector('[data-panel="studio.session-ended"]').innerText;`);
    // The station's reason here only repeats the heading and the button, so
    // the dialog asks once.
    expect(dialog).toContain('Sign in again to carry on. Nothing here is lost, and the station’s address is kept.');
    expect(dialog).not.toContain('Sign in again. Sign in again');
    expect(await focused()).toBe('Sign in again');
    await shot('app-session-ended.png');
    await app.press(ESCAPE);
    expect(await app.execute<boolean>(`return document.querySelector('[data-panel="studio.session-ended"]') !== null;`)).toBe(true);

    await app.press(ENTER);
    await signInScreen('Sign in to New station');
    // The new password is the one that works now.
    await fill('si-username', 'admin');
    await fill('si-password', 'a longer new password');
    await enterIn('si-password');
    await untilLive();
  });

  it('signs out of and removes the other station in place, then signs out of and removes this one', async () => {
    await until<boolean>(`document.querySelector('[data-panel="studio.station"]')?.click(); return true;`);
    await until<boolean>(`return document.querySelector('[data-panel="studio.stations"]') !== null;`);
    const marker = await app.execute<number>(`return (window.__stayed = Date.now());`);
    const kestrelRow = `[...document.querySelectorAll('button[data-station]')].find((b) => b.textContent.includes('Kestrel Radio'))`;
    await app.execute(`${kestrelRow}.parentElement.querySelector('button[aria-expanded]').click();`);
    await click('Remove…');
    await untilText('Remove Kestrel Radio from this computer?');
    await untilText('Its sign-in here ends and its key is deleted from this computer. The station itself is not changed.');
    expect(await focused()).toBe('Keep it');
    await app.press(ENTER);
    await click('Sign out');
    await until<boolean>(`return ${kestrelRow}?.textContent.includes('signed out');`);
    await click('Remove…');
    await untilText('Remove Kestrel Radio from this computer?');
    await click('Remove');
    await until<boolean>(`return ${kestrelRow} === undefined;`);
    expect(await app.execute<number>(`return window.__stayed;`)).toBe(marker);

    await app.execute(`document.querySelector('button[data-station] ~ button[aria-expanded]').click();`);
    await click('Sign out');
    await signInScreen('Sign in to New station');
    await untilTitle('New station · Tarnwell');
    await click('Remove New station from this computer');
    await signInScreen('Sign in');
    expect(await app.execute<string>(`return document.getElementById('si-address').value;`)).toBe('');
    await untilTitle('Tarnwell');
  });
});
