// The carts in the real app at its smallest window, 1280 × 600: Maya fires
// slot 1 with F1 from the desk, stops it with Space on the Carts tab, fires
// it again and fades every cart with ⇧Space twice; the station's journal of
// requests says what the app sent through its relay.

import { beforeAll, describe, expect, it } from 'vitest';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build, useMayaOnDemo } from './signed-in';
import type { Driver } from './webdriver';
import type { SimStation } from '../support/station';

const shots = join(build, 'screenshots');

// WebDriver key values: F1, shift, control and the space bar.
const F1 = '\uE031';
const SHIFT = '\uE008';
const CONTROL = '\uE009';
const SPACE = '\uE00D';

describe('the carts in the app, from the keyboard', () => {
  const demo = useMayaOnDemo();
  let station: SimStation;
  let app: Driver;

  beforeAll(async () => {
    ({ station, app } = demo);
    await app.resize(1280, 600);
    await app.waitFor(`return document.querySelector('[data-link]')?.dataset.link === 'live';`, 20_000);
    await app.waitFor(`return document.querySelector('[data-panel="desk.carts"]')?.innerText.includes('Morning Tide theme');`, 20_000);
    await station.sim('/_sim/requests', undefined, 'DELETE');
  });

  async function sent(): Promise<unknown[]> {
    const { requests } = await station.sim('/_sim/requests?path=/api/v1/carts/commands');
    return requests.map((r: { body: unknown; status: number }) => [r.body, r.status]);
  }

  async function until(what: () => Promise<unknown>, want: unknown): Promise<void> {
    const end = Date.now() + 10_000;
    for (;;) {
      const seen = await what();
      if (JSON.stringify(seen) === JSON.stringify(want)) return;
      if (Date.now() > end) expect(seen).toEqual(want);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  const padState = (slot: number) => () => app.execute<string | null>(`return document.querySelector('[data-cart-slot="${slot}"]')?.dataset.state ?? null;`);

  it('fires with F1, stops with Space and fades with ⇧Space twice', async () => {
    await app.press(F1);
    await until(sent, [[{ op: 'toggle', cart: 'mt-1' }, 200]]);
    await app.waitFor(`return /^F1, Morning Tide theme, −0:1[23]$/.test(document.querySelector('[data-panel="desk.carts"] button')?.getAttribute('aria-label'));`);

    await app.press([CONTROL, '3']);
    await until(padState(1), 'playing');
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'app-carts-playing.png'), await app.screenshot());
    await app.press(SPACE);
    await until(padState(1), 'stopping');

    await app.press('1');
    await until(padState(1), 'playing');
    await app.press([SHIFT, SPACE]);
    await app.waitFor(`return /^Fade all\\? \\d$/.test(document.querySelector('[data-panel="carts.sounding"] button')?.textContent.trim() ?? '');`);
    await app.press([SHIFT, SPACE]);
    await until(sent, [
      [{ op: 'toggle', cart: 'mt-1' }, 200],
      [{ op: 'stop_last' }, 200],
      [{ op: 'toggle', cart: 'mt-1' }, 200],
      [{ op: 'fade_all' }, 200],
    ]);
    await until(padState(3), 'stopping');
    writeFileSync(join(shots, 'app-carts-faded.png'), await app.screenshot());
  });

  it('keeps the whole wall within reach by scrolling the tab', async () => {
    const reached = await app.execute<boolean>(`
      const last = document.querySelector('[data-cart-slot="24"]');
      last.scrollIntoView({ block: 'nearest' });
      const r = last.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return hit !== null && last.contains(hit);`);
    expect(reached).toBe(true);
  });
});
