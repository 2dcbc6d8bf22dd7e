// Relay streaming benchmark: how a large body and a small live event reach
// the real app's page through the native relay, against the page's own
// fetch of the same answers from the same server in the same run.
//
// - Throughput: a 1 GiB body, made on the fly by a server on loopback (no
//   file on disk), read whole by the page, once through the relay and once
//   by the page's own fetch, in turn. Goal: the relay reaches at least 0.9×
//   the page's own fetch.
// - Small-event latency: a long answer on which the server writes one short
//   line now and then, once through the relay and once by fetch; the page
//   answers each line at once with a request of its own straight to the
//   server, and the server times from writing the line to that request's
//   arrival. The same way back on both sides, so the difference is what the
//   relay adds. Goal: at most 1 ms at the median.
// - Memory: the summed PSS of the app's processes (the program, its web and
//   network processes) while the 1 GiB streams, against the same before it
//   begins and a few seconds after it ends. Goal: it grows by at most
//   64 MiB while the body streams, and falls back after.
//
// The page's side is the same script in two settings: driven through
// WebKitWebDriver, as the app's tests drive it, and put into the page of the
// probe build at load, with no automation at all. Either way it runs the
// whole sequence by itself and reports each figure to the server.
//
// The relay's side is the benchmarks' copy of the interface's relay client
// (page-relay.ts).
//
// Run after a build: scripts/with-display npx tsx bench/relay-stream.ts build

import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startApp, type Driver } from '../tests/e2e/app/webdriver';
import { Invoke } from '../tests/e2e/support/invoke';
import { startStation } from '../tests/e2e/support/station';
import { frontOf } from './front';
import { PAGE_RELAY } from './page-relay';
import { descendants, pssKiB } from './processes';

const build = resolve(process.argv[2] ?? 'build');
const native = join(build, 'apps/studio/native');
const BODY_BYTES = Number(process.env.BENCH_BODY_MIB ?? 1024) * 2 ** 20;
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 2);
const EVENTS = Number(process.env.BENCH_SAMPLES ?? 150);
const EVENT_GAP_MS = 20;
const PSS_EVERY_MS = 250;
const GOAL_RATIO = 0.9;
const GOAL_ADDED_MS = 1;
const GOAL_GROWTH_MIB = 64;

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

// What the page reports, by name.
interface Report {
  name: string;
  [field: string]: unknown;
}

// The server the app's station address points at: the bench's own answers
// under /api/v1/bench/, everything else passed through to the simulated
// station so that the app runs as it does on a station.
class Front {
  readonly server: Server;
  url = '';
  reports: Report[] = [];
  private waiting: (() => void)[] = [];
  private events = new Map<string, ServerResponse>();
  private written = new Map<number, bigint>();
  readonly latencies = { relay: [] as number[], direct: [] as number[] };
  private noise = Buffer.alloc(1 << 20);

  constructor(station: string) {
    for (let i = 0; i < this.noise.length; i++) this.noise[i] = (i * 2654435761) >>> 24;
    this.server = createServer(
      frontOf(station, (req, res) => {
        const url = new URL(req.url ?? '/', 'http://front');
        if (!url.pathname.startsWith('/api/v1/bench/')) return false;
        this.serve(url, req, res);
        return true;
      }),
    );
  }

  async listen(): Promise<void> {
    this.server.listen(0, '127.0.0.1');
    await new Promise((ready) => this.server.once('listening', ready));
    this.url = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  private serve(url: URL, req: IncomingMessage, res: ServerResponse): void {
    switch (url.pathname) {
      case '/api/v1/bench/body':
        this.body(Number(url.searchParams.get('bytes')), res);
        return;
      case '/api/v1/bench/events': {
        const side = url.searchParams.get('side') ?? '';
        res.writeHead(200, { 'content-type': 'text/plain' });
        res.write(`open ${side}\n`);
        this.events.set(side, res);
        return;
      }
      case '/api/v1/bench/ack': {
        const arrived = process.hrtime.bigint();
        const n = Number(url.searchParams.get('n'));
        const written = this.written.get(n);
        if (written !== undefined) {
          (n % 2 === 0 ? this.latencies.relay : this.latencies.direct).push(Number(arrived - written) / 1e6);
        }
        res.writeHead(204).end();
        return;
      }
      case '/api/v1/bench/report': {
        let text = '';
        req.on('data', (piece) => (text += piece));
        req.on('end', () => {
          // The page's clock is coarse and its own: the server notes when each report came.
          this.reports.push({ ...(JSON.parse(text) as Report), at: Date.now() });
          for (const wake of this.waiting.splice(0)) wake();
          res.writeHead(204).end();
        });
        return;
      }
      default:
        res.writeHead(404).end();
    }
  }

  // A body of the asked size, written as fast as the connection takes it.
  private body(bytes: number, res: ServerResponse): void {
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': String(bytes) });
    let left = bytes;
    const more = () => {
      while (left > 0) {
        const piece = this.noise.subarray(0, Math.min(left, this.noise.length));
        left -= piece.length;
        if (!res.write(piece)) {
          res.once('drain', more);
          return;
        }
      }
      res.end();
    };
    more();
  }

  // Writes the event lines in turn on the two event answers, relay first.
  async pushEvents(count: number): Promise<void> {
    this.latencies.relay = [];
    this.latencies.direct = [];
    this.written.clear();
    for (let n = 0; n < count * 2; n++) {
      const side = n % 2 === 0 ? 'relay' : 'direct';
      this.written.set(n, process.hrtime.bigint());
      this.events.get(side)!.write(`${n}\n`);
      await sleep(EVENT_GAP_MS);
    }
    await sleep(500);
    for (const res of this.events.values()) res.end();
    this.events.clear();
  }

  hasEvents(): boolean {
    return this.events.has('relay') && this.events.has('direct');
  }

  async report(name: string, timeoutMs = 600_000): Promise<Report> {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const found = this.reports.find((r) => r.name === name || r.name === 'failed');
      if (found?.name === 'failed') throw new Error(`the page failed: ${String(found.error)}`);
      if (found) return found;
      if (Date.now() > end) throw new Error(`the page did not report ${name}`);
      await new Promise<void>((wake) => {
        this.waiting.push(wake);
        setTimeout(wake, 1000);
      });
    }
  }
}

// The page's side. It waits for the app to be live, then runs every part in
// turn and reports each to the server; the server's address, the station's
// id and its key are filled in below.
const PAGE = `(() => {
  const front = __FRONT__;
  const stationId = __STATION__;
  const key = __KEY__;
  const bodyBytes = __BODY_BYTES__;
  const rounds = __ROUNDS__;
  if (window.__relayStream) return;
  window.__relayStream = true;

  const report = (body) =>
    fetch(front + '/api/v1/bench/report', { method: 'POST', body: JSON.stringify(body) });
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));

${PAGE_RELAY}
  const direct = (path) =>
    fetch(front + path, { headers: { Authorization: 'Bearer ' + key }, cache: 'no-store' });
  const open = (side, path) => (side === 'relay' ? relayed(stationId, path) : direct(path));

  async function readAll(side, bytes) {
    const started = performance.now();
    const answer = await open(side, '/api/v1/bench/body?bytes=' + bytes);
    const reader = answer.body.getReader();
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      got += value.byteLength;
    }
    if (got !== bytes) throw new Error(side + ' read ' + got + ' of ' + bytes + ' bytes');
    return performance.now() - started;
  }

  // Answers every line of an event answer at once, straight to the server.
  async function answerEvents(side) {
    const answer = await open(side, '/api/v1/bench/events?side=' + side);
    const reader = answer.body.pipeThrough(new TextDecoderStream()).getReader();
    let text = '';
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      text += value;
      let end;
      while ((end = text.indexOf('\\n')) >= 0) {
        const line = text.slice(0, end);
        text = text.slice(end + 1);
        if (/^\\d+$/.test(line)) fetch(front + '/api/v1/bench/ack?n=' + line, { method: 'POST' });
      }
    }
  }

  async function run() {
    for (let i = 0; !document.querySelector('[data-link]') || document.querySelector('[data-link]').dataset.link !== 'live'; i++) {
      if (i > 400) throw new Error('the app did not come up live');
      await pause(50);
    }
    await pause(3000);
    await report({ name: 'idle' });
    await pause(2000);
    // Warm both ways up before anything counts.
    await readAll('relay', 64 << 20);
    await readAll('direct', 64 << 20);
    for (let round = 0; round < rounds; round++) {
      for (const side of round % 2 === 0 ? ['relay', 'direct'] : ['direct', 'relay']) {
        await report({ name: 'start', side, round });
        const ms = await readAll(side, bodyBytes);
        await report({ name: 'end', side, round, ms });
        await pause(4000);
      }
    }
    await report({ name: 'after' });
    const events = [answerEvents('relay'), answerEvents('direct')];
    await report({ name: 'events' });
    await Promise.all(events);
    await report({ name: 'done' });
  }

  run().catch((error) => report({ name: 'failed', error: String(error && error.stack || error) }));
})();`;

function pageScript(front: Front, stationId: string, key: string): string {
  return PAGE.replace('__FRONT__', JSON.stringify(front.url))
    .replace('__STATION__', JSON.stringify(stationId))
    .replace('__KEY__', JSON.stringify(key))
    .replace('__BODY_BYTES__', String(BODY_BYTES))
    .replace('__ROUNDS__', String(ROUNDS));
}

// The app's process among this one's descendants: under WebDriver it is the
// driver's child, not this process's.
function appProcess(binary: string): number {
  for (const pid of descendants(process.pid)) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === binary) return pid;
    } catch {
      // Gone, or not ours to read.
    }
  }
  throw new Error(`no ${binary} is running`);
}

interface Sample {
  at: number;
  kib: number;
  // Each process's share, by its name.
  parts: Record<string, number>;
}

function processName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return 'gone';
  }
}

// Sums the app's PSS every few hundred milliseconds until stopped.
function samplePss(pid: number): { samples: Sample[]; stop: () => void } {
  const samples: Sample[] = [];
  const timer = setInterval(() => {
    const parts: Record<string, number> = {};
    for (const p of [pid, ...descendants(pid)]) {
      const name = p === pid ? 'program' : processName(p);
      parts[name] = (parts[name] ?? 0) + pssKiB(p);
    }
    samples.push({ at: Date.now(), kib: Object.values(parts).reduce((a, b) => a + b, 0), parts });
  }, PSS_EVERY_MS);
  return { samples, stop: () => clearInterval(timer) };
}

interface Figures {
  setting: string;
  mibPerSecond: { relay: number[]; direct: number[] };
  latency: { relay: number[]; direct: number[] };
  pss: { before: number; relayPeak: number; directPeak: number; after: number };
  // Each process's growth at the relay's peak, in MiB.
  relayPeakParts: Record<string, number>;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

async function measure(setting: 'WebDriver' | 'no automation', front: Front, key: string, home: string): Promise<Figures> {
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    // No session bus: the key goes to a private key file.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
  };
  const book = new Invoke(join(native, 'tarnwell-invoke'), env);
  const saved = await book.call('station_save', { url: front.url, key });
  if ((await book.end()) !== 0) throw new Error('tarnwell-invoke did not end cleanly');
  const stationId = (saved.ok as { id: string } | undefined)?.id;
  if (!stationId) throw new Error(`the station could not be put into the book: ${saved.error}`);

  front.reports = [];
  const script = pageScript(front, stationId, key);
  let binary: string;
  let driver: Driver | null = null;
  let child: ChildProcess | null = null;
  if (setting === 'WebDriver') {
    binary = join(native, 'tarnwell-studio');
    driver = await startApp(binary, [], env);
    await driver.waitFor(`return document.querySelector('[data-link]')?.dataset.link === 'live';`, 20_000);
    await driver.execute(script);
  } else {
    binary = join(native, 'tarnwell-studio-probe');
    const file = join(home, 'relay-stream.js');
    writeFileSync(file, script);
    child = spawn(binary, [], { env: { ...process.env, ...env, TARNWELL_PROBE_SCRIPT: file }, stdio: 'ignore' });
  }
  try {
    await front.report('idle', 30_000);
    const pss = samplePss(appProcess(binary));
    const figures: Figures = {
      setting,
      mibPerSecond: { relay: [], direct: [] },
      latency: { relay: [], direct: [] },
      pss: { before: NaN, relayPeak: 0, directPeak: 0, after: NaN },
      relayPeakParts: {},
    };
    await front.report('after');
    const ends = front.reports.filter((r) => r.name === 'end');
    for (const end of ends) {
      const side = end.side as 'relay' | 'direct';
      figures.mibPerSecond[side].push(BODY_BYTES / 2 ** 20 / ((end.ms as number) / 1000));
    }
    await front.report('events');
    while (!front.hasEvents()) await sleep(50);
    await front.pushEvents(EVENTS);
    figures.latency = { relay: [...front.latencies.relay], direct: [...front.latencies.direct] };
    await front.report('done');
    pss.stop();

    // Before: the idle seconds ahead of the warm-up. Each side's peak: while
    // its counted bodies stream. After: the last samples before the events,
    // four seconds after the last body.
    const at = (name: string) => front.reports.filter((r) => r.name === name).map((r) => r.at as number);
    const starts = front.reports.filter((r) => r.name === 'start');
    const windows = starts.map((start, i) => ({
      side: start.side as string,
      from: start.at as number,
      to: (ends[i]?.at as number) ?? Infinity,
    }));
    const idle = at('idle')[0]!;
    const before = pss.samples.filter((s) => s.at <= idle + 2000);
    figures.pss.before = median(before.map((s) => s.kib)) / 1024;
    let relayPeak: Sample | null = null;
    for (const window of windows) {
      const during = pss.samples.filter((s) => s.at >= window.from && s.at <= window.to);
      const key = window.side === 'relay' ? 'relayPeak' : 'directPeak';
      figures.pss[key] = Math.max(figures.pss[key], ...during.map((s) => s.kib / 1024));
      for (const sample of window.side === 'relay' ? during : []) {
        if (!relayPeak || sample.kib > relayPeak.kib) relayPeak = sample;
      }
    }
    const firstBefore = before[0]!;
    for (const [name, kib] of Object.entries(relayPeak?.parts ?? {})) {
      figures.relayPeakParts[name] = (kib - (firstBefore.parts[name] ?? 0)) / 1024;
    }
    const after = at('after')[0]!;
    const settled = pss.samples.filter((s) => s.at >= after - 1500 && s.at <= after);
    figures.pss.after = median(settled.map((s) => s.kib)) / 1024;
    return figures;
  } finally {
    if (driver) await driver.close();
    if (child) {
      child.kill('SIGTERM');
      await new Promise((r) => child!.once('exit', r));
    }
  }
}

if (!process.env.DISPLAY) throw new Error('The relay streaming benchmark needs a display: run it under scripts/with-display.');

const station = await startStation(['--seed', 'demo']);
const front = new Front(station.url);
await front.listen();
const results: Figures[] = [];
try {
  for (const setting of ['WebDriver', 'no automation'] as const) {
    const home = mkdtempSync(join(tmpdir(), 'tarnwell-bench-stream-'));
    mkdirSync(join(home, 'config'), { recursive: true });
    try {
      results.push(await measure(setting, front, station.key, home));
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  }
} finally {
  front.server.close();
  await station.stop();
}

console.log(`relay streaming benchmark: ${BODY_BYTES / 2 ** 20} MiB bodies, ${ROUNDS} each way; ${EVENTS} events each way`);
for (const figures of results) {
  const relay = median(figures.mibPerSecond.relay);
  const direct = median(figures.mibPerSecond.direct);
  const relayMs = median(figures.latency.relay);
  const directMs = median(figures.latency.direct);
  const { before, relayPeak, directPeak, after } = figures.pss;
  console.log(`${figures.setting}:`);
  console.log(
    `  throughput      relay ${relay.toFixed(1).padStart(6)} MiB/s   own fetch ${direct.toFixed(1).padStart(6)} MiB/s   ratio ${(relay / direct).toFixed(2)}   goal ≥ ${GOAL_RATIO}`,
  );
  console.log(
    `  event latency   relay ${relayMs.toFixed(2).padStart(6)} ms      own fetch ${directMs.toFixed(2).padStart(6)} ms      added ${(relayMs - directMs).toFixed(2)} ms   goal ≤ ${GOAL_ADDED_MS} ms (median)`,
  );
  console.log(
    `  PSS             before ${before.toFixed(0)} MiB   peak while the relay streams +${(relayPeak - before).toFixed(0)} MiB   (own fetch +${(directPeak - before).toFixed(0)} MiB)   after +${(after - before).toFixed(0)} MiB   goal ≤ +${GOAL_GROWTH_MIB} MiB`,
  );
  const parts = Object.entries(figures.relayPeakParts).map(([name, mib]) => `${name} ${mib >= 0 ? '+' : ''}${mib.toFixed(0)}`);
  console.log(`  at the relay's peak, by process (MiB): ${parts.join(', ')}`);
}
