// Desk benchmark: how quickly the desk answers the keyboard. Two figures, in
// Chromium, on the demo station's busy desk (five people on strips, the
// playout strip, callers, the delay, the picture):
//
// - key to command: from the key press (the keydown event's own time stamp,
//   which Chromium takes when the input arrives) to the moment the page hands
//   the desk command to fetch (goal: within one frame, 16 ms);
// - answer to screen: from the moment the command's answer has arrived whole
//   to the end of the first frame that shows the strip changed (goal: within
//   one frame, 16 ms).
//
// The same figures are taken on a baseline page in the same browser: a page
// that sends the same command from a keydown listener and writes one line
// from the answer. A small proxy stands between the page and the simulated
// station: it passes everything through, but serves the studio event stream
// itself, carrying only the answers of earlier commands, so that the only
// way a strip can change on the page is the command's own answer.
//
// An answer arrives at any point between two of the screen's frames, and the
// frame that shows it begins only at the next one, so answer to screen holds
// a wait of up to one frame that no page can shorten: the baseline's 95th
// percentile is itself near 16 ms. Read the desk's figures beside it.
//
// Run after `npm run build:ui`: npx tsx bench/desk.ts

import { createServer, request, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { chromium, type Page } from 'playwright-core';
import { startStation } from '../tests/e2e/support/station';

const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 100);
const GAP_MS = 150;
const PUSH_EVERY = Math.round(1000 / GAP_MS);
const MORNING_SHOW = '2026-03-04T10:00:00Z';

const station = await startStation(['--seed', 'demo', '--clock', MORNING_SHOW]);
const session = await fetch(`${station.url}/api/v1/sessions`, {
  method: 'POST',
  headers: { Authorization: 'Bearer sign-in', 'Content-Type': 'application/json' },
  body: JSON.stringify({ password: 'maya-demo-password', username: 'maya' }),
});
const { token } = (await session.json()) as { token: string };
const stationAddress = new URL(station.url);

// The latest snapshot the station gave: first its studio, then each command's
// answer as it passes through.
let latest = await (await fetch(`${station.url}/api/v1/studio`, { headers: { Authorization: `Bearer ${token}` } })).text();
const streams = new Set<ServerResponse>();

function pushLatest(): void {
  for (const stream of streams) stream.write(`data: ${latest}\n\n`);
}

// The baseline: a keydown listener that sends the same command, and one line
// written from its answer.
const baselinePage = `<!doctype html><meta charset="utf-8"><title>baseline</title><body>
<p data-strip="2" id="line">on</p><script>
const token = new URLSearchParams(location.search).get('token');
let on = true;
addEventListener('keydown', async (event) => {
  if (event.code !== 'Digit2') return;
  on = !on;
  const answer = await fetch('/api/v1/desk/commands', {
    method: 'POST',
    headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ op: 'on_air', identity: 'guest-tom-reyes', on }),
  });
  const studio = await answer.json();
  const tom = studio.sources.find((source) => source.slot === 2);
  document.getElementById('line').textContent = tom && tom.on_air ? 'on' : 'off';
});
</script>`;

// Put into both pages before their own scripts: the time of each key press,
// of each desk command handed to fetch, of each answer read whole, and of the
// end of the first frame that shows strip 2 changed after it.
const PROBES = `(() => {
  const bench = (window.__bench = { keys: [], sent: [], arrived: [], changed: [], drawn: [] });
  addEventListener('keydown', (event) => { if (event.code === 'Digit2') bench.keys.push(event.timeStamp); }, true);
  let waiting = false;
  let before = '';
  const strip = () => document.querySelector('[data-strip="2"]');
  const platformFetch = window.fetch;
  window.fetch = async function (input, init) {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    if (!url.includes('/api/v1/desk/commands')) return platformFetch.call(this, input, init);
    bench.sent.push(performance.now());
    before = strip() ? strip().innerHTML : '';
    const answer = await platformFetch.call(this, input, init);
    const body = await answer.arrayBuffer();
    bench.arrived.push(performance.now());
    waiting = true;
    return new Response(body, { status: answer.status, statusText: answer.statusText, headers: answer.headers });
  };
  const after = new MessageChannel();
  after.port1.onmessage = () => bench.drawn.push(performance.now());
  // Only a change inside strip 2, or a strip 2 put in anew, can have changed
  // it. Reading the strip back for every other change on the page would be
  // the benchmark's own work, counted against the busier page.
  new MutationObserver((records) => {
    if (!waiting) return;
    const now = strip();
    if (!now || !records.some((record) => now.contains(record.target) || record.target.contains(now))) return;
    if (now.innerHTML === before) return;
    waiting = false;
    bench.changed.push(performance.now());
    requestAnimationFrame(() => after.port2.postMessage(null));
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
})();`;

const proxy = createServer((req, res) => {
  const path = new URL(req.url ?? '/', 'http://bench').pathname;
  if (path === '/api/v1/studio/events') {
    res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
    res.flushHeaders();
    streams.add(res);
    res.on('close', () => streams.delete(res));
    res.write(`data: ${latest}\n\n`);
    return;
  }
  if (path === '/baseline') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(baselinePage);
    return;
  }
  const onward = request(
    { host: stationAddress.hostname, port: stationAddress.port, method: req.method, path: req.url, headers: req.headers },
    (answer) => {
      if (path !== '/api/v1/desk/commands') {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
        return;
      }
      const parts: Buffer[] = [];
      answer.on('data', (part: Buffer) => parts.push(part));
      answer.on('end', () => {
        const body = Buffer.concat(parts);
        if (answer.statusCode === 200) latest = body.toString('utf8');
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        res.end(body);
      });
    },
  );
  onward.on('error', () => {
    res.writeHead(502);
    res.end();
  });
  req.pipe(onward);
});
proxy.listen(0, '127.0.0.1');
await new Promise((ready) => proxy.once('listening', ready));
const origin = `http://127.0.0.1:${(proxy.address() as AddressInfo).port}`;

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;
}

interface Figures {
  keyToCommand: number[];
  answerToChange: number[];
  answerToScreen: number[];
}

async function measure(page: Page, address: string, ready: string): Promise<Figures> {
  await page.goto(address);
  await page.waitForSelector(ready);
  await sleep(1000);
  for (let n = 1; n <= SAMPLES; n++) {
    await page.keyboard.press('Digit2');
    await page.waitForFunction((count) => (window as any).__bench.drawn.length >= count, n, { timeout: 5000 });
    // About once a second the stream carries the latest snapshot again, as a
    // station's stream does, but only here, between two presses: sent while
    // a command is on its way it could show the change before the command's
    // own answer does, and that press would measure the wrong thing.
    if (n % PUSH_EVERY === 0) pushLatest();
    await sleep(GAP_MS);
  }
  const bench = await page.evaluate(() => (window as any).__bench as Record<'keys' | 'sent' | 'arrived' | 'changed' | 'drawn', number[]>);
  return {
    keyToCommand: bench.sent.map((sent, k) => sent - (bench.keys[k] ?? NaN)),
    answerToChange: bench.changed.map((changed, k) => changed - (bench.arrived[k] ?? NaN)),
    answerToScreen: bench.drawn.map((drawn, k) => drawn - (bench.arrived[k] ?? NaN)),
  };
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

async function run(address: string, ready: string): Promise<Figures> {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.addInitScript(PROBES);
  try {
    return await measure(page, address, ready);
  } finally {
    await page.close();
  }
}

try {
  const baseline = await run(`${origin}/baseline?token=${token}`, '#line');
  // The desk starts each run with Tom on air, as the baseline expects.
  latest = await (await fetch(`${station.url}/api/v1/studio`, { headers: { Authorization: `Bearer ${token}` } })).text();
  const app = await run(`${origin}/?token=${token}`, '[data-strip="2"]');

  const rows: [string, number[], number[], string][] = [
    ['key to command, median', app.keyToCommand, baseline.keyToCommand, ''],
    ['key to command, 95th pct', app.keyToCommand, baseline.keyToCommand, 'goal ≤ 16 ms'],
    ['answer to strip changed, median', app.answerToChange, baseline.answerToChange, ''],
    ['answer to screen, median', app.answerToScreen, baseline.answerToScreen, ''],
    ['answer to screen, 95th pct', app.answerToScreen, baseline.answerToScreen, 'goal ≤ 16 ms'],
  ];
  console.log(`desk benchmark: ${SAMPLES} presses of the key 2 on the demo desk, ${GAP_MS} ms apart`);
  console.log(`${''.padEnd(28)} ${'app'.padStart(9)}    ${'baseline'.padStart(9)}    ${'ratio'.padStart(6)}`);
  for (const [label, mine, theirs, goal] of rows) {
    const p = label.endsWith('median') ? 50 : 95;
    const [a, b] = [percentile(mine, p), percentile(theirs, p)];
    console.log(`${label.padEnd(28)} ${a.toFixed(2).padStart(9)} ms ${b.toFixed(2).padStart(9)} ms ${(a / b).toFixed(2).padStart(6)}  ${goal}`);
  }
} finally {
  await browser.close();
  for (const stream of streams) stream.destroy();
  proxy.close();
  await station.stop();
}
