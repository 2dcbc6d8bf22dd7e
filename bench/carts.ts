// Carts benchmark, in Chromium on the demo station, two parts:
//
// - Main-thread time per second: the interface's main-thread work (Chromium's
//   own count of task time) over a spell of snapshots a second, on the Carts
//   tab with twelve carts sounding, each pad counting its time down and its
//   ring moving, against the Desk tab with none sounding, in the same run
//   (goal: at most 1.5 times the desk's).
// - F1 to the station and its answer to the lit pad, on the Carts tab, beside
//   a baseline page that sends the same command from a keydown listener and
//   writes one line from the answer (goal: each within a frame, 16 ms);
//   bench/key-to-screen.ts says how those figures are taken.
//
// Run after `npm run build:ui`: npx tsx bench/carts.ts

import type { Page } from 'playwright-core';
import { signIn } from '../tests/e2e/browser/station';
import { startStation } from '../tests/e2e/support/station';
import { keyToScreen, launchBrowser, report, sleep } from './key-to-screen';

const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 100);
const SPELL_MS = Number(process.env.BENCH_SPELL_MS ?? 10_000);
const SOUNDING = 12;
const MORNING_SHOW = '2026-03-04T10:00:00Z';

const baselinePage = `<!doctype html><meta charset="utf-8"><title>baseline</title><body>
<p data-cart-slot="1" id="line">idle</p><script>
const token = new URLSearchParams(location.search).get('token');
addEventListener('keydown', async (event) => {
  if (event.code !== 'F1') return;
  event.preventDefault();
  const answer = await fetch('/api/v1/carts/commands', {
    method: 'POST',
    headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ op: 'toggle', cart: 'mt-1' }),
  });
  const studio = await answer.json();
  const theme = studio.carts.sounding.filter((entry) => entry.cart === 'mt-1').at(-1);
  document.getElementById('line').textContent = theme && !theme.stopping ? 'playing' : 'stopping';
});
</script>`;

const station = await startStation(['--seed', 'demo', '--clock', MORNING_SHOW]);
const browser = await launchBrowser();

/** The page's main-thread task time over one spell, per second. */
async function threadPerSecond(page: Page): Promise<number> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskMs = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return (metrics.find((metric) => metric.name === 'TaskDuration')?.value ?? 0) * 1000;
  };
  const before = await taskMs();
  await sleep(SPELL_MS);
  const after = await taskMs();
  await cdp.detach();
  return (after - before) / (SPELL_MS / 1000);
}

async function onTab(token: string, tab: '1' | '3', ready: string): Promise<number> {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  try {
    await page.goto(`${station.url}/?token=${token}`);
    await page.waitForSelector('[data-link="live"]');
    await page.keyboard.press(`Control+Digit${tab}`);
    await page.waitForSelector(ready);
    await sleep(1000);
    return await threadPerSecond(page);
  } finally {
    await page.close();
  }
}

try {
  const token = await signIn(station, 'maya');

  await station.sim('/_sim/desk', { carts: { sounding: [] } });
  const desk = await onTab(token, '1', '[data-panel="desk.carts"]');
  // Twelve long carts in the morning show's bank 1, all sounding at once.
  const ids = Array.from({ length: SOUNDING }, (_, i) => `bench-${i + 1}`);
  const catalogue = Object.fromEntries(
    ids.map((id, i) => [id, { bank: 1, slot: i + 4, show: 'morning-tide', label: `Bench cart ${i + 1}`, duration_ms: 600_000 }]),
  );
  await station.sim('/_sim/desk', { carts: { catalogue, sounding: ids.map((cart) => ({ cart })) } });
  const carts = await onTab(token, '3', `[data-cart-slot="${SOUNDING + 3}"][data-state="playing"]`);

  console.log(`carts benchmark: main-thread time over ${SPELL_MS / 1000} s of snapshots a second`);
  console.log(`${''.padEnd(40)} ${'per s'.padStart(9)}`);
  console.log(`${'Desk tab, no carts sounding'.padEnd(40)} ${desk.toFixed(2).padStart(9)} ms`);
  console.log(`${`Carts tab, ${SOUNDING} carts sounding`.padEnd(40)} ${carts.toFixed(2).padStart(9)} ms   ratio ${(carts / desk).toFixed(2)}  goal ≤ 1.5`);
  console.log('');

  await station.sim('/_sim/reset', { seed: 'demo' });
  // The reset ended every sign-in.
  const again = await signIn(station, 'maya');
  const figures = await keyToScreen(browser, {
    station,
    token: again,
    commandPath: '/api/v1/carts/commands',
    key: 'F1',
    watched: '[data-cart-slot="1"]',
    baselinePage,
    appPath: `/?token=${again}`,
    appReady: '[data-link="live"]',
    prepareApp: async (page) => {
      await page.keyboard.press('Control+Digit3');
      // The baseline's presses leave the theme playing or stopping; the pad is ready once the catalogue has filled it.
      await page.waitForSelector('[data-cart-slot="1"]:not([data-state="empty"])');
    },
    samples: SAMPLES,
  });
  report(`carts benchmark: ${SAMPLES} presses of F1 on the Carts tab`, figures);
} finally {
  await browser.close();
  await station.stop();
}
