// How quickly a key reaches the station and its answer reaches the screen,
// in Chromium, for a page of the interface and a baseline page measured the
// same way in the same browser. Two figures, each within one frame (16 ms) as
// its goal:
//
// - key to command: from the key press (the keydown event's own time stamp,
//   which Chromium takes when the input arrives) to the moment the page hands
//   the command to fetch;
// - answer to screen: from the moment the command's answer has arrived whole
//   to the end of the first frame that shows the watched element changed.
//
// A small proxy stands between the pages and the simulated station: it
// passes everything through, but serves the studio event stream itself,
// carrying only the answers of earlier commands, so that the only way the
// element can change on the page is the command's own answer.
//
// An answer arrives at any point between two of the screen's frames, and the
// frame that shows it begins only at the next one, so answer to screen holds
// a wait of up to one frame that no page can shorten: the baseline's 95th
// percentile is itself near 16 ms. Read a page's figures beside it.

import { createServer, request, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { chromium, type Browser, type Page } from 'playwright-core';
import type { SimStation } from '../tests/e2e/support/station';
import { percentile } from './percentile';

const GAP_MS = 150;
const PUSH_EVERY = Math.round(1000 / GAP_MS);

export interface KeyToScreen {
  station: SimStation;
  token: string;
  /** The command the key sends, such as "/api/v1/desk/commands". */
  commandPath: string;
  /** The physical key pressed, such as "Digit2" or "F1". */
  key: string;
  /** The element whose change shows the answer, in both pages. */
  watched: string;
  /** The baseline page: a keydown listener that sends the same command and writes one line from the answer into `watched`. */
  baselinePage: string;
  /** The interface's address under the proxy, from the proxy's origin, and what shows it is ready. */
  appPath: string;
  appReady: string;
  /** Brings the app page to where the key is measured, once it is ready. */
  prepareApp?: (page: Page) => Promise<void>;
  samples: number;
}

export interface Figures {
  keyToCommand: number[];
  answerToChange: number[];
  answerToScreen: number[];
}

// Put into both pages before their own scripts: the time of each key press,
// of each command handed to fetch, of each answer read whole, and of the end
// of the first frame that shows the watched element changed after it.
function probes(key: string, commandPath: string, watched: string): string {
  return `(() => {
  const bench = (window.__bench = { keys: [], sent: [], arrived: [], changed: [], drawn: [] });
  addEventListener('keydown', (event) => { if (event.code === ${JSON.stringify(key)}) bench.keys.push(event.timeStamp); }, true);
  let waiting = false;
  let before = '';
  const element = () => document.querySelector(${JSON.stringify(watched)});
  const platformFetch = window.fetch;
  window.fetch = async function (input, init) {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    if (!url.includes(${JSON.stringify(commandPath)})) return platformFetch.call(this, input, init);
    bench.sent.push(performance.now());
    before = element() ? element().outerHTML : '';
    const answer = await platformFetch.call(this, input, init);
    const body = await answer.arrayBuffer();
    bench.arrived.push(performance.now());
    waiting = true;
    return new Response(body, { status: answer.status, statusText: answer.statusText, headers: answer.headers });
  };
  const after = new MessageChannel();
  after.port1.onmessage = () => bench.drawn.push(performance.now());
  // Only a change inside the element, or the element put in anew, can have
  // changed it. Reading it back for every other change on the page would be
  // the benchmark's own work, counted against the busier page.
  new MutationObserver((records) => {
    if (!waiting) return;
    const now = element();
    if (!now || !records.some((record) => now.contains(record.target) || record.target.contains(now))) return;
    if (now.outerHTML === before) return;
    waiting = false;
    bench.changed.push(performance.now());
    requestAnimationFrame(() => after.port2.postMessage(null));
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
})();`;
}

export const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/** Measures the app page and the baseline, one after the other, in one browser. */
export async function keyToScreen(browser: Browser, bench: KeyToScreen): Promise<{ app: Figures; baseline: Figures }> {
  const { station, token, commandPath } = bench;
  const stationAddress = new URL(station.url);
  const studioNow = async () => (await fetch(`${station.url}/api/v1/studio`, { headers: { Authorization: `Bearer ${token}` } })).text();
  // The latest snapshot the station gave: first its studio, then each
  // command's answer as it passes through.
  let latest = await studioNow();
  const streams = new Set<ServerResponse>();
  const pushLatest = () => {
    for (const stream of streams) stream.write(`data: ${latest}\n\n`);
  };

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
      res.end(bench.baselinePage);
      return;
    }
    const onward = request(
      { host: stationAddress.hostname, port: stationAddress.port, method: req.method, path: req.url, headers: req.headers },
      (answer) => {
        if (path !== commandPath) {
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

  async function measure(page: Page, address: string, ready: string, prepare?: (page: Page) => Promise<void>): Promise<Figures> {
    await page.goto(address);
    await page.waitForSelector(ready);
    await prepare?.(page);
    await sleep(1000);
    for (let n = 1; n <= bench.samples; n++) {
      await page.keyboard.press(bench.key);
      await page.waitForFunction((count) => (window as any).__bench.drawn.length >= count, n, { timeout: 5000 });
      // About once a second the stream carries the latest snapshot again, as
      // a station's stream does, but only here, between two presses: sent
      // while a command is on its way it could show the change before the
      // command's own answer does, and that press would measure the wrong
      // thing.
      if (n % PUSH_EVERY === 0) pushLatest();
      await sleep(GAP_MS);
    }
    const seen = await page.evaluate(() => (window as any).__bench as Record<'keys' | 'sent' | 'arrived' | 'changed' | 'drawn', number[]>);
    return {
      keyToCommand: seen.sent.map((sent, k) => sent - (seen.keys[k] ?? NaN)),
      answerToChange: seen.changed.map((changed, k) => changed - (seen.arrived[k] ?? NaN)),
      answerToScreen: seen.drawn.map((drawn, k) => drawn - (seen.arrived[k] ?? NaN)),
    };
  }

  async function run(address: string, ready: string, prepare?: (page: Page) => Promise<void>): Promise<Figures> {
    const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
    await page.addInitScript(probes(bench.key, commandPath, bench.watched));
    try {
      return await measure(page, address, ready, prepare);
    } finally {
      await page.close();
    }
  }

  try {
    const baseline = await run(`${origin}/baseline?token=${token}`, bench.watched);
    // The app starts its run from the studio as it stands now.
    latest = await studioNow();
    const app = await run(`${origin}${bench.appPath}`, bench.appReady, bench.prepareApp);
    return { app, baseline };
  } finally {
    for (const stream of streams) stream.destroy();
    proxy.close();
  }
}

/** Prints the figures as rows of median and 95th percentile, with their ratio to the baseline. */
export function report(title: string, { app, baseline }: { app: Figures; baseline: Figures }): void {
  const rows: [string, number[], number[], string][] = [
    ['key to command, median', app.keyToCommand, baseline.keyToCommand, ''],
    ['key to command, 95th pct', app.keyToCommand, baseline.keyToCommand, 'goal ≤ 16 ms'],
    ['answer to change, median', app.answerToChange, baseline.answerToChange, ''],
    ['answer to screen, median', app.answerToScreen, baseline.answerToScreen, ''],
    ['answer to screen, 95th pct', app.answerToScreen, baseline.answerToScreen, 'goal ≤ 16 ms'],
  ];
  console.log(title);
  console.log(`${''.padEnd(28)} ${'app'.padStart(9)}    ${'baseline'.padStart(9)}    ${'ratio'.padStart(6)}`);
  for (const [label, mine, theirs, goal] of rows) {
    const p = label.endsWith('median') ? 50 : 95;
    const [a, b] = [percentile(mine, p), percentile(theirs, p)];
    console.log(`${label.padEnd(28)} ${a.toFixed(2).padStart(9)} ms ${b.toFixed(2).padStart(9)} ms ${(a / b).toFixed(2).padStart(6)}  ${goal}`);
  }
}
