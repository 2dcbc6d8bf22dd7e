// Screener benchmark, in Chromium on the demo station: how quickly a key
// typed in the screening panel's line field reaches the screen, with thirty
// callers in the queue and a snapshot a second, against a page that holds a
// plain field and nothing else, in the same browser (goal: a median at most
// 1.2 times the plain field's).
//
// Each figure runs from the keydown event's own time stamp, which Chromium
// takes when the input arrives, to the end of the first frame after the
// field's input event: the frame that shows the typed character.
//
// Run after `npm run build:ui`: npx tsx bench/screener.ts

import type { Page } from 'playwright-core';
import { signIn } from '../tests/e2e/browser/station';
import { startStation } from '../tests/e2e/support/station';
import { launchBrowser, sleep } from './key-to-screen';
import { percentile } from './percentile';

const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 100);
const GAP_MS = 120;
const CALLERS = 30;
const MORNING_SHOW = '2026-03-04T10:00:00Z';
const LETTERS = 'abcdefghijklmnopqrstuvwxyz';

const plainPage = `<!doctype html><meta charset="utf-8"><title>baseline</title><body><input id="field" data-field="line"></body>`;

// Put into both pages before their own scripts: the time of each key press
// and of the end of the first frame after the field took it.
const probes = `(() => {
  const bench = (window.__bench = { keys: [], drawn: [] });
  addEventListener('keydown', (event) => { if (event.code.startsWith('Key')) bench.keys.push(event.timeStamp); }, true);
  const after = new MessageChannel();
  after.port1.onmessage = () => bench.drawn.push(performance.now());
  addEventListener('input', () => requestAnimationFrame(() => after.port2.postMessage(null)), true);
})();`;

async function typeInto(page: Page): Promise<number[]> {
  await page.locator('[data-field="line"]').click();
  await sleep(1000);
  for (let n = 1; n <= SAMPLES; n++) {
    const letter = LETTERS[n % LETTERS.length]!.toUpperCase();
    await page.keyboard.press(`Key${letter}`);
    await page.waitForFunction((count) => (window as any).__bench.drawn.length >= count, n, { timeout: 5000 });
    await sleep(GAP_MS);
  }
  const seen = await page.evaluate(() => (window as any).__bench as { keys: number[]; drawn: number[] });
  return seen.drawn.map((drawn, k) => drawn - (seen.keys[k] ?? NaN));
}

const station = await startStation(['--seed', 'demo', '--clock', MORNING_SHOW]);
const browser = await launchBrowser();
// A snapshot a second, as a station's stream sends them while the clock runs.
const ticking = setInterval(() => void station.sim('/_sim/tick', { ms: 1000 }).catch(() => undefined), 1000);
try {
  const { callers } = await station.sim('/_sim/studio', { op: 'caller', name: 'Queue Filler 0', topic: 'Roadworks' });
  for (let n = callers.length + 1; n <= CALLERS; n++) {
    await station.sim('/_sim/studio', { op: 'caller', name: `Queue Filler ${n}`, topic: 'Roadworks on the coast road' });
  }
  const token = await signIn(station, 'sam');

  const plain = await browser.newPage({ viewport: { width: 1280, height: 600 } });
  await plain.addInitScript(probes);
  await plain.route('**/bench-plain-field', (route) => route.fulfill({ contentType: 'text/html', body: plainPage }));
  await plain.goto(`${station.url}/bench-plain-field`);
  const baseline = await typeInto(plain);
  await plain.close();

  const page = await browser.newPage({ viewport: { width: 1280, height: 600 } });
  await page.addInitScript(probes);
  await page.goto(`${station.url}/?token=${token}`);
  await page.locator('[data-link="live"]').waitFor();
  await page.keyboard.press('Control+Digit2');
  await page.locator('[data-panel="screener.queue"] [data-caller]').nth(CALLERS - 1).waitFor();
  await page.keyboard.press('Digit3');
  const app = await typeInto(page);
  await page.close();

  console.log(`screener benchmark: ${SAMPLES} keys typed in the line field, ${CALLERS} callers, a snapshot a second`);
  console.log(`${''.padEnd(24)} ${'screener'.padStart(9)}    ${'plain'.padStart(9)}    ${'ratio'.padStart(6)}`);
  for (const [label, p, goal] of [
    ['key to paint, median', 50, 'goal ≤ 1.2'],
    ['key to paint, 95th pct', 95, ''],
  ] as const) {
    const [a, b] = [percentile(app, p), percentile(baseline, p)];
    console.log(`${label.padEnd(24)} ${a.toFixed(2).padStart(9)} ms ${b.toFixed(2).padStart(9)} ms ${(a / b).toFixed(2).padStart(6)}  ${goal}`);
  }
} finally {
  clearInterval(ticking);
  await browser.close();
  await station.stop();
}
