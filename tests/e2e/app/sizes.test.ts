// Every control of the desk within reach in the app's own web view, at the
// smallest window the app allows and on the common laptop screens, at the
// text sizes a presenter picks: scrolled into view, each button is what a
// click at its centre lands on, and the Tab key reaches every control of the
// side panels and brings it into view. WebKitGTK lays out the desk's grid
// differently from Chromium, so only the app itself shows these faults.

import { beforeAll, describe, expect, it } from 'vitest';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build, useMayaOnDemo } from './signed-in';
import type { Driver } from './webdriver';
import type { SimStation } from '../support/station';

const shots = join(build, 'screenshots');

const TAB = '\uE004';

// The window sizes and text sizes; the smallest window is tried at the
// smallest and largest text sizes too.
const SIZES: [width: number, height: number, level: number][] = [
  [1280, 600, 1],
  [1366, 768, 1],
  [1440, 900, 1.2],
  [1280, 600, 0.8],
  [1280, 600, 1.5],
];

// The desks tried at each size: the seeded one at Full, with the delay, the
// listeners and the picture beside the stage; and one at Callers with
// playout down, which adds the callers panel and the Restart buttons.
const DESKS: [name: string, patch: Record<string, unknown> | null, panels: string[]][] = [
  ['full', null, ['desk.playout', 'desk.delay', 'desk.audience', 'desk.picture']],
  ['callers-playout-down', { step: 'callers', playout: { connected: false, for_ms: 42_000 } }, ['desk.playout', 'desk.delay', 'desk.callers']],
];

// Where a click at the centre of an element lands. WebKitGTK gives an
// element's box in the page's own pixels, before the text size's zoom, but
// finds the element under a point in the window's pixels, as a click does;
// the centre is scaled to the window's pixels.
const HIT = `
  const zoom = Number(document.documentElement.style.zoom) || 1;
  const hitAt = (el) => {
    const r = el.getBoundingClientRect();
    const x = (r.left + r.width / 2) * zoom;
    const y = (r.top + r.height / 2) * zoom;
    const hit = r.width > 0 && r.height > 0 ? document.elementFromPoint(x, y) : null;
    return { x, y, hit, ok: hit !== null && el.contains(hit) };
  };`;

// Each control of the desk, scrolled into view as far as it needs, with the
// element a click at its centre would reach. A file input is reached through
// the label drawn as its button.
const UNREACHED = `${HIT}
  const out = [];
  const desk = document.querySelector('.desk');
  for (const control of desk.querySelectorAll('button, label.btn')) {
    control.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const { x, y, hit, ok } = hitAt(control);
    if (!ok) {
      const panel = control.closest('[data-panel]')?.dataset.panel ?? 'desk';
      const found = hit === null ? 'nothing' : (hit.closest('[data-panel]')?.dataset.panel ?? hit.tagName);
      out.push(panel + ' "' + control.textContent.replace(/\\s+/g, ' ').trim() + '" at ' + Math.round(x) + ',' + Math.round(y) + ' finds ' + found);
    }
  }
  return out;`;

const CONTROL_COUNT = `return document.querySelectorAll('.desk button, .desk label.btn').length;`;

describe('the desk in the app at each window and text size', () => {
  const demo = useMayaOnDemo();
  let station: SimStation;
  let app: Driver;

  beforeAll(async () => {
    ({ station, app } = demo);
    await app.waitFor(`return document.querySelector('[data-panel="desk.tile.2"]') !== null;`, 20_000);
    mkdirSync(shots, { recursive: true });
  });

  /** Sizes the window, sets the text size and draws the desk afresh, with every panel in. */
  async function show(width: number, height: number, level: number, panels: string[]): Promise<void> {
    await app.resize(width, height);
    // The mark on the old page tells it from the new one.
    await app.execute(
      `document.documentElement.dataset.old = ''; localStorage.setItem('tarnwell.zoom', ${JSON.stringify(String(level))}); location.reload();`,
    );
    const all = panels.map((p) => `document.querySelector('[data-panel="${p}"]') !== null`).join(' && ');
    await app.waitFor(
      `return !('old' in document.documentElement.dataset) && innerWidth === ${width} && innerHeight === ${height} && ${all};`,
      20_000,
    );
    // The picture panel grows when the cameras' pictures arrive through the relay.
    if (panels.includes('desk.picture')) {
      await app.waitFor(`return document.querySelectorAll('[data-panel="desk.picture"] img').length === 3;`);
    }
    expect(await app.execute<string>(`return document.documentElement.style.zoom;`)).toBe(String(level));
  }

  for (const [name, patch, panels] of DESKS) {
    describe(`the ${name} desk`, () => {
      beforeAll(async () => {
        if (patch) await station.sim('/_sim/desk', patch);
      });

      it.each(SIZES)('has every button within reach at %i × %i and text size %f', async (width, height, level) => {
        await show(width, height, level, panels);
        // Enough controls to be sure the desk was drawn: the strips' keys alone are eight.
        expect(await app.execute<number>(CONTROL_COUNT)).toBeGreaterThan(12);
        const unreached = await app.execute<string[]>(UNREACHED);
        writeFileSync(join(shots, `app-sizes-${name}-${width}x${height}-${Math.round(level * 100)}.png`), await app.screenshot());
        expect(unreached).toEqual([]);
      });
    });
  }

  it('reaches every control of the side panels with Tab, and brings each into view', async () => {
    // The desk at Callers with playout down: the side panels hold the most buttons there.
    const [, patch, panels] = DESKS[1];
    if (patch) await station.sim('/_sim/desk', patch);
    await show(1280, 600, 1.5, panels);
    const wanted = await app.execute<number>(
      `const side = [...document.querySelectorAll('aside.side :is(button, input):not(:disabled)')];
       side.forEach((el, i) => (el.dataset.tabCheck = String(i)));
       document.activeElement?.blur();
       return side.length;`,
    );
    expect(wanted).toBeGreaterThanOrEqual(2);
    const reached = new Set<string>();
    const hidden: string[] = [];
    for (let presses = 0; presses < 200 && reached.size < wanted; presses++) {
      await app.press(TAB);
      const seen = await app.execute<{ mark: string | null; inView: boolean }>(
        `${HIT}
         const el = document.activeElement;
         return { mark: el.dataset.tabCheck ?? null, inView: hitAt(el.closest('label') ?? el).ok };`,
      );
      if (seen.mark === null) continue;
      reached.add(seen.mark);
      if (!seen.inView) hidden.push(seen.mark);
    }
    expect(reached.size).toBe(wanted);
    expect(hidden).toEqual([]);
  });
});
