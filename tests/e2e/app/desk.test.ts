// The desk in the real app, driven with real key presses through the window
// as a presenter would: Maya signed in to the demo station, her keys reaching
// the station by their physical position through the native relay, and the
// lamp, the chips and the station following. One app process runs the cases
// in order, on one station whose clock stands still.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build, startSignedIn, type SignedInApp } from './signed-in';
import type { Driver } from './webdriver';
import { startStation, type SimStation } from '../support/station';

const shots = join(build, 'screenshots');

// WebDriver key values. A printable key is its character; WebKitGTK turns
// each into the physical code of that key on a US layout ("2" is Digit2).
const DELETE = '\uE017';
const CONTROL = '\uE009';

const MAYA = 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03';
const TOM = 'guest-tom-reyes';

interface Snapshot {
  sources: { identity: string; on_air: boolean; mute: boolean }[];
  desk: { delay: { dumps: number } | null };
  talk: { identity: string; to: string }[];
}

describe('the desk in the app, from the keyboard', () => {
  let station: SimStation;
  let started: SignedInApp;
  let app: Driver;

  /** The station's own picture of the studio, asked with its key outside the app. */
  async function studio(): Promise<Snapshot> {
    const answer = await fetch(`${station.url}/api/v1/studio`, { headers: { Authorization: `Bearer ${station.key}` } });
    expect(answer.status).toBe(200);
    return (await answer.json()) as Snapshot;
  }

  const source = async (identity: string) => (await studio()).sources.find((s) => s.identity === identity);

  async function until<T>(what: () => Promise<T>, ok: (value: T) => boolean, timeoutMs = 10_000): Promise<T> {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await what();
      if (ok(value)) return value;
      if (Date.now() > end) throw new Error(`timed out; last seen: ${JSON.stringify(value)}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  const page = <T>(script: string) => () => app.execute<T>(script);
  const lamp = page<string | undefined>(`return document.querySelector('[data-panel="desk.lamp"]')?.dataset.lamp;`);
  const lampText = page<string>(`return document.querySelector('[data-panel="desk.lamp"]').innerText.replace(/\\s+/g, ' ').trim();`);
  const chipOf = (n: number) =>
    app.execute<string>(`return document.querySelector('[data-panel="desk.tile.${n}"] [data-chip]')?.textContent.trim() ?? '';`);
  const talkChipOf = (n: number) =>
    app.execute<number>(`return document.querySelectorAll('[data-panel="desk.tile.${n}"] [data-chip="talk"]').length;`);
  const onStage = (n: number) =>
    app.execute<boolean>(`return document.querySelector('[data-panel="desk.stage"] [data-panel="desk.tile.${n}"]') !== null;`);
  const dumpButton = page<string>(
    `return document.querySelector('[data-panel="desk.delay"] [data-arm="dump"]').textContent.replace(/\\s+/g, ' ').trim();`,
  );
  const attention = page<string>(
    `return document.querySelector('[data-panel="desk.toast"]')?.innerText.replace(/\\s+/g, ' ').trim() ?? '';`,
  );

  /** Waits until the station has seen nothing more for a moment: a key that sends nothing has had its chance. */
  const settle = () => new Promise((r) => setTimeout(r, 500));

  beforeAll(async () => {
    station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
    started = await startSignedIn('tarnwell-studio-probe', station, 'maya', 'maya-demo-password');
    expect(started.signedIn).toMatchObject({ account: { role: 'presenter' } });
    app = started.app;
    await app.waitFor(`return document.querySelector('[data-link]')?.dataset.link === 'live';`, 20_000);
    await app.waitFor(`return document.querySelector('[data-panel="desk.tile.2"]') !== null;`, 20_000);
  });

  afterAll(async () => {
    await started?.close();
    await station?.stop();
  });

  it('draws the desk in each theme', async () => {
    // The picture panel asks the station for its cameras and slate through
    // the relay; the pictures are taken once those answers are in.
    await app.waitFor(`return document.querySelector('[data-panel="desk.picture"]')?.innerText.includes('Slate picture: set');`);
    await app.waitFor(`return document.querySelectorAll('[data-panel="desk.picture"] img').length === 3;`);
    mkdirSync(shots, { recursive: true });
    for (const theme of ['light', 'night', 'dark']) {
      const button = `[...document.querySelectorAll('[aria-label="Theme"] button')].find((b) => b.textContent.trim().toLowerCase() === ${JSON.stringify(theme)})`;
      await app.execute(`${button}.click();`);
      // Dark is the theme of a page with no theme named.
      const named = theme === 'dark' ? null : theme;
      expect(
        await app.waitFor<boolean>(
          `return ${button}.getAttribute('aria-pressed') === 'true' && document.documentElement.getAttribute('data-theme') === ${JSON.stringify(named)};`,
        ),
      ).toBe(true);
      await new Promise((r) => setTimeout(r, 400));
      writeFileSync(join(shots, `app-desk-${theme}.png`), await app.screenshot());
    }
    // WebKitGTK measures text with its own fonts: nothing in a panel of the
    // desk may spill past the panel's sides.
    const spilled = await app.execute<string[]>(
      `const out = [];
       for (const panel of document.querySelectorAll('[data-panel^="desk."]')) {
         const box = panel.getBoundingClientRect();
         for (const el of panel.querySelectorAll('*')) {
           const r = el.getBoundingClientRect();
           if (r.width > 0 && r.height > 0 && (r.left < box.left - 1 || r.right > box.right + 1)) {
             out.push(panel.dataset.panel + ': ' + el.tagName + ' ' + el.textContent.trim().slice(0, 40));
           }
         }
       }
       return out;`,
    );
    expect(spilled).toEqual([]);
  });

  it('takes strip 2 off the air with the key 2 and puts it back, and the lamp, chip and station follow', async () => {
    // Maya leaves the air elsewhere, so that Tom alone decides the lamp.
    await station.sim('/_sim/desk', { sources: { [MAYA]: { on_air: false } } });
    await until(lampText, (text) => text.includes('1 on air · listeners 24 s behind'));
    expect(await lamp()).toBe('on-air');
    expect(await chipOf(2)).toContain('On air');

    await app.press('2');

    expect(await until(lamp, (state) => state === 'standby')).toBe('standby');
    expect(await until(() => chipOf(2), (chip) => chip.includes('Standby'))).toContain('Standby');
    expect(await onStage(2)).toBe(false);
    expect((await source(TOM))?.on_air).toBe(false);

    await app.press('2');

    expect(await until(lamp, (state) => state === 'on-air')).toBe('on-air');
    expect(await lampText()).toContain('1 on air · listeners 24 s behind');
    expect(await until(() => chipOf(2), (chip) => chip.includes('On air'))).toContain('On air');
    expect(await onStage(2)).toBe(true);
    expect((await source(TOM))?.on_air).toBe(true);
  });

  it('talks to strip 2 for as long as S is held, and not a moment longer', async () => {
    await app.keyDown('s');
    const held = await until(studio, (s) => s.talk.length > 0);
    expect(held.talk).toEqual([{ identity: MAYA, to: TOM }]);
    expect(await until(() => talkChipOf(2), (n) => n === 1)).toBe(1);
    // Held on, the key stays one talk: nothing repeats or lets go early.
    await settle();
    expect((await studio()).talk).toEqual([{ identity: MAYA, to: TOM }]);

    await app.keyUp('s');

    expect((await until(studio, (s) => s.talk.length === 0)).talk).toEqual([]);
    expect(await until(() => talkChipOf(2), (n) => n === 0)).toBe(0);
  });

  it('dumps the delay only on a second Del within 3 seconds', async () => {
    const dumps = async () => (await studio()).desk.delay?.dumps;
    expect(await dumps()).toBe(0);

    await app.press(DELETE);
    expect(await until(dumpButton, (text) => text.startsWith('Press again'))).toMatch(/^Press again/);
    // Left longer than 3 seconds, the first press lapses.
    expect(await until(dumpButton, (text) => text.startsWith('Dump'), 5_000)).toMatch(/^Dump/);
    await app.press(DELETE);
    expect(await until(dumpButton, (text) => text.startsWith('Press again'))).toMatch(/^Press again/);
    await settle();
    expect(await dumps()).toBe(0);

    await app.press(DELETE);

    expect(await until(dumps, (n) => n === 1)).toBe(1);
    expect(
      await until(page<string>(`return document.querySelector('[data-panel="desk.delay"]').innerText;`), (text) => text.includes('Dumped')),
    ).toContain('rebuilding');
    expect(await dumpButton()).toMatch(/^Dump/);
    await settle();
    expect(await dumps()).toBe(1);
  });

  it('shows a command the station refuses as “Not done” in the station’s words, and keeps the strip as it was', async () => {
    await station.sim('/_sim/misbehave', {
      refuse: [
        { path: '/api/v1/desk/commands', op: 'mute', kind: 'error', status: 422, error: 'The mixer did not take that change. Try again.', times: 1 },
      ],
    });

    await app.press('x');

    const said = await until(attention, (text) => text.includes('Not done'));
    expect(said).toContain('Not done The mixer did not take that change. Try again.');
    expect((await source(TOM))?.mute).toBe(false);
    expect(await chipOf(2)).toContain('On air');

    // The refusal was for that one press: the same key now mutes, and again unmutes.
    await app.press('x');
    expect(await until(async () => (await source(TOM))?.mute, (mute) => mute === true)).toBe(true);
    expect(await until(() => chipOf(2), (chip) => chip.includes('Muted'))).toContain('Muted');
    await app.press('x');
    expect(await until(async () => (await source(TOM))?.mute, (mute) => mute === false)).toBe(false);
  });

  it('moves between the tabs with ⌃ and a digit, and the strip keys belong to the desk alone', async () => {
    const surface = page<string>(`return document.documentElement.dataset.surface;`);
    const current = page<string>(
      `return document.querySelector('button[aria-current="page"]')?.textContent.replace(/\\s+/g, ' ').trim() ?? '';`,
    );
    const cases: [string, string, string][] = [
      ['2', 'screener', 'Screener ⌃2'],
      ['3', 'carts', 'Carts ⌃3'],
      ['5', 'schedule', 'Schedule ⌃5'],
      // The chat lives on the Screener tab.
      ['4', 'screener', 'Screener ⌃2'],
      ['1', 'desk', 'Desk ⌃1'],
    ];
    for (const [digit, tab, label] of cases) {
      await app.press([CONTROL, digit]);
      expect(await until(surface, (s) => s === tab)).toBe(tab);
      expect(await current()).toBe(label);
    }

    // On the Carts tab the key 2 is a cart, not Tom's On key.
    await app.press([CONTROL, '3']);
    await until(surface, (s) => s === 'carts');
    await app.press('2');
    await settle();
    expect((await source(TOM))?.on_air).toBe(true);
    await app.press([CONTROL, '1']);
    await app.waitFor(`return document.querySelector('[data-panel="desk.tile.2"]') !== null;`);
    expect(await chipOf(2)).toContain('On air');
  });
});
