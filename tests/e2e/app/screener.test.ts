// The Screener tab in the real app at its smallest window, 1280 × 600, as
// Sam the screener: a digit selects a waiting caller, T held screens them
// and talks to them, and letting T go ends that talk only. The station's
// journal of requests says what the app sent through its relay.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { build, startSignedIn, type SignedInApp } from './signed-in';
import { startStation, type SimStation } from '../support/station';

const shots = join(build, 'screenshots');
const CONTROL = '\uE009';
const SAM = 'screener-me-1e3a5c7e9b1d4f3a8e5c7a9c1e3a5c05';

describe('the Screener tab in the app, from the keyboard', () => {
  let station: SimStation;
  let started: SignedInApp;

  beforeAll(async () => {
    station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
    started = await startSignedIn('tarnwell-studio', station, 'sam', 'sam-demo-password');
    await started.app.resize(1280, 600);
    await started.app.waitFor(`return document.querySelector('[data-link]')?.dataset.link === 'live';`, 20_000);
  });

  afterAll(async () => {
    await started?.close();
    await station?.stop();
  });

  async function sent(): Promise<unknown[]> {
    const { requests } = await station.sim('/_sim/requests?path=/api/v1/*');
    return requests
      .filter((r: { method: string; path: string }) => r.method === 'POST' && r.path.endsWith('/commands'))
      .map((r: { body: unknown; status: number }) => [r.body, r.status]);
  }

  async function until(want: unknown): Promise<void> {
    const end = Date.now() + 10_000;
    for (;;) {
      const seen = await sent();
      if (JSON.stringify(seen) === JSON.stringify(want)) return;
      if (Date.now() > end) expect(seen).toEqual(want);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  it('screens a waiting caller while T is held, and the release ends only the talk', async () => {
    const app = started.app;
    await app.press([CONTROL, '2']);
    await app.waitFor(`return document.querySelector('[data-panel="screener.queue"] [data-caller]') !== null;`);
    await app.press('3');
    await app.waitFor(`return document.querySelector('[data-panel="screener.queue"] .selected')?.dataset.caller === 'caller-3';`);
    await station.sim('/_sim/requests', undefined, 'DELETE');

    await app.keyDown('t');
    await until([
      [{ op: 'screen', identity: 'caller-3' }, 200],
      [{ op: 'talk_to', identity: SAM, to: 'caller-3', on: true }, 200],
    ]);
    await app.waitFor(`return document.querySelector('[data-panel="screener.screening"]')?.innerText.includes('Ana hears you and the programme');`);
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'app-screener-talking.png'), await app.screenshot());

    await app.keyUp('t');
    await until([
      [{ op: 'screen', identity: 'caller-3' }, 200],
      [{ op: 'talk_to', identity: SAM, to: 'caller-3', on: true }, 200],
      [{ op: 'talk_to', identity: SAM, to: 'caller-3', on: false }, 200],
    ]);
  });

  it('keeps the screening panel’s buttons within reach by scrolling', async () => {
    const reached = await started.app.execute<boolean>(`
      const button = [...document.querySelectorAll('[data-panel="screener.screening"] button')].find((b) => b.textContent.includes('Send'));
      button.scrollIntoView({ block: 'center' });
      const box = button.getBoundingClientRect();
      return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest('button') === button;
    `);
    expect(reached).toBe(true);
  });
});
