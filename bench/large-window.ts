// Large-window benchmark: what a big window costs the desk in the real app,
// drawn by software as on many studio machines (a virtual display has no
// graphics card). Maya presses 2, which puts Tom on air or takes him off, and
// the benchmark times the key to the first frame that shows strip 2 moved,
// and counts the frames the page draws in two quiet seconds, in a window of
// 1440 × 900 and in one of 3840 × 2160, alternating in blocks in one run so
// that both see the same machine. Goal: the large window's key to screen at
// most three times the small one's.
//
// The page's clock gives whole milliseconds, which is fine grain enough here.
//
// Run on a display large enough for the big window:
//   TARNWELL_SCREEN=3840x2160x24 scripts/with-display npx tsx bench/large-window.ts build

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startApp } from '../tests/e2e/app/webdriver';
import { Invoke } from '../tests/e2e/support/invoke';
import { startStation } from '../tests/e2e/support/station';
import { percentile } from './percentile';

const build = resolve(process.argv[2] ?? 'build');
const native = join(build, 'apps/studio/native');
const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 20);
const BLOCK = 5;
const GAP_MS = 700;
const MORNING_SHOW = '2026-03-04T10:00:00Z';

const SIZES = [
  { name: '1440 × 900', width: 1440, height: 900 },
  { name: '3840 × 2160', width: 3840, height: 2160 },
] as const;

// Put into the page once the desk is up: the time of each press of 2, and
// the end of the first frame after strip 2's chip has changed (on air, or
// not), which is the press's own visible effect.
const PROBE = `
  const bench = (window.__bench = { pressed: null, side: null, times: [] });
  const side = () => document.querySelector('[data-strip="2"] [data-chip]')?.textContent ?? null;
  addEventListener('keydown', (event) => {
    if (event.code !== 'Digit2') return;
    bench.pressed = performance.now();
    bench.side = side();
  }, true);
  new MutationObserver(() => {
    if (bench.pressed === null || side() === bench.side) return;
    const pressed = bench.pressed;
    bench.pressed = null;
    requestAnimationFrame(() => {
      const after = new MessageChannel();
      after.port1.onmessage = () => bench.times.push(performance.now() - pressed);
      after.port2.postMessage(null);
    });
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
`;

const FRAMES = `
  const done = arguments[arguments.length - 1];
  let frames = 0;
  const end = performance.now() + 2000;
  const count = (now) => {
    if (now >= end) return done(frames / 2);
    frames += 1;
    requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
`;

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

const station = await startStation(['--seed', 'demo', '--clock', MORNING_SHOW]);
const home = mkdtempSync(join(tmpdir(), 'tarnwell-bench-'));
const env = {
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_DATA_HOME: join(home, 'data'),
  DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
};
try {
  const book = new Invoke(join(native, 'tarnwell-invoke'), env);
  const signed = await book.call('station_sign_in', { url: station.url, username: 'maya', password: 'maya-demo-password' });
  if ((await book.end()) !== 0 || !signed.ok) throw new Error(`Maya could not sign in: ${signed.error}`);
  const app = await startApp(join(native, 'tarnwell-studio'), [], env);
  try {
    await app.waitFor(`return document.querySelector('[data-link]')?.dataset.link === 'live' && document.querySelector('[data-strip="2"]') !== null;`, 20_000);
    await app.execute(PROBE);
    const keyToScreen = new Map<string, number[]>(SIZES.map((size) => [size.name, []]));
    const frames = new Map<string, number[]>(SIZES.map((size) => [size.name, []]));
    for (let round = 0; round < Math.ceil(SAMPLES / BLOCK); round++) {
      const order = round % 2 === 0 ? SIZES : [...SIZES].reverse();
      for (const size of order) {
        await app.resize(size.width, size.height);
        await sleep(1500);
        frames.get(size.name)?.push(await app.executeAsync<number>(FRAMES));
        const before = await app.execute<number>('return window.__bench.times.length;');
        for (let press = 0; press < BLOCK; press++) {
          await app.press('2');
          await sleep(GAP_MS);
        }
        const times = await app.execute<number[]>('return window.__bench.times;');
        keyToScreen.get(size.name)?.push(...times.slice(before));
      }
    }
    const row = (label: string, values: number[]) =>
      `${label.padEnd(34)}${percentile(values, 50).toFixed(1).padStart(9)}${percentile(values, 95).toFixed(1).padStart(9)}`;
    console.log(`large-window benchmark: ${SAMPLES} presses of 2 in each window, drawn by software`);
    console.log(`${''.padEnd(34)}${'median'.padStart(9)}${'95th'.padStart(9)}`);
    for (const size of SIZES) {
      console.log(row(`key to screen, ms, ${size.name}`, keyToScreen.get(size.name) ?? []));
      console.log(row(`frames a second, ${size.name}`, frames.get(size.name) ?? []));
    }
    const small = percentile(keyToScreen.get(SIZES[0].name) ?? [], 50);
    const large = percentile(keyToScreen.get(SIZES[1].name) ?? [], 50);
    console.log(`large window against small, key to screen at the median: ${(large / small).toFixed(2)}×  goal ≤ 3×`);
  } finally {
    await app.close();
  }
} finally {
  await station.stop();
  rmSync(home, { recursive: true, force: true });
}
