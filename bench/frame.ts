// Frame benchmark: what the studio's window frame costs on the interface's
// one thread. A small server here stands in for the station: it serves the
// built interface and an event stream the benchmark writes to. Each figure is
// measured the same way on a baseline page in the same browser: a page that
// reads the same stream, parses each snapshot, writes one line, and runs an
// empty 100 ms timer.
//
// Work is counted as the thread time of the page's main-thread tasks, read
// from a trace of the browser, so that neither the benchmark's own calls nor
// the other processes on the machine are counted.
//
// - A full snapshot of a busy desk (five strips, thirty callers, notices):
//   the page's work from the read that completes the snapshot until the next
//   one arrives 100 ms later, which takes in applying it, the redraw, style,
//   layout and paint (goal: 95th percentile at most 2 ms).
// - The 100 ms tick with nothing changing: the page's work per 100 ms over a
//   quiet spell (goal: under 0.1 ms more than the baseline's empty timer).
// - The idle window at one snapshot a second: the page's main thread and all
//   the browser's processes over 20 s, as a share of one core (goal: < 1 %).
//
// Run after `npm run build:ui`: npx tsx bench/frame.ts

import { readFileSync, readdirSync } from 'node:fs';
import { createServer, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, resolve } from 'node:path';
import { chromium, type Browser, type CDPSession, type Page } from 'playwright-core';
import { percentile } from './percentile';

const dist = resolve('apps/studio/ui/dist');
const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 200);
const QUIET_MS = 10_000;
const SPACING_MS = 100;
const IDLE_MS = 20_000;
const TICK_MS = 100;

// The baseline: the same stream, the same JSON parse, one line drawn, and a
// timer that does nothing.
const baselinePage = `<!doctype html><meta charset="utf-8"><title>baseline</title><body><p id="line"></p><script>
setInterval(() => {}, 100);
(async () => {
  const reader = (await fetch('/api/v1/studio/events')).body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return;
    buffer += decoder.decode(value, { stream: true });
    let end;
    while ((end = buffer.indexOf('\\n\\n')) !== -1) {
      const frame = buffer.slice(0, end);
      buffer = buffer.slice(end + 2);
      if (frame.startsWith('data:')) document.getElementById('line').textContent = JSON.parse(frame.slice(5)).station;
    }
  }
})();
</script>`;

// Put into both pages before their own scripts run: a mark in the trace at
// every read that completes a snapshot's frame (two line feeds).
const PROBES = `(() => {
  const read = ReadableStreamDefaultReader.prototype.read;
  ReadableStreamDefaultReader.prototype.read = function () {
    return read.call(this).then((result) => {
      const bytes = result.value;
      if (bytes && bytes[bytes.length - 1] === 10 && bytes[bytes.length - 2] === 10) performance.mark('bench-snapshot');
      return result;
    });
  };
})();`;

const ANSWERS: Record<string, unknown> = {
  '/health': { version: '1.1.0' },
  '/api/v1/sessions/me': { kind: 'station', role: 'admin' },
  '/api/v1/playout/zone': { zone: 'Europe/London' },
  '/api/v1/setup': { status: 'done', missing: [] },
};

const TYPES: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

let streams: ServerResponse[] = [];

const server = createServer((req, res) => {
  const path = new URL(req.url ?? '/', 'http://bench').pathname;
  if (path === '/api/v1/studio/events') {
    res.writeHead(200, { 'Content-Type': 'text/event-stream' });
    res.flushHeaders();
    streams.push(res);
    return;
  }
  if (path in ANSWERS) {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(ANSWERS[path]));
    return;
  }
  if (path === '/baseline') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(baselinePage);
    return;
  }
  const file = path === '/' ? 'index.html' : path.slice(1);
  try {
    const body = readFileSync(join(dist, file));
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});

// A busy desk: five strips, thirty callers, six notices, and the rest of a
// snapshot as a station sends it. Every snapshot differs a little, as the
// loudness and the people on air do from one second to the next.
function busyDesk(n: number): Record<string, unknown> {
  const now = 1_772_618_400_000 + n * 1000;
  const sources = [1, 2, 3, 4, 5].map((slot) => ({
    identity: `person-${slot}`,
    name: ['Maya Okafor', 'Tom Reyes', 'Joel Brandt', 'Priya Shah', 'Dan Mercer'][slot - 1],
    role: ['presenter', 'guest', 'dj', 'caller', 'caller'][slot - 1],
    slot,
    on_air: slot <= 2 || (slot === 3 && n % 3 === 0),
    mute: false,
    cue: false,
    present: true,
    away_ms: null,
    linked: true,
    lufs: -20 - ((n * slot) % 7),
    lufs_peak: -16 - ((n + slot) % 5),
  }));
  const callers = Array.from({ length: 30 }, (_, i) => ({
    identity: `caller-${i}`,
    name: `Caller ${i}`,
    name_on_air: '',
    ordinal: i + 1,
    state: i === 0 ? 'ready' : i === 1 ? 'screening' : 'waiting',
    slot: i < 2 ? i + 4 : null,
    on_air: false,
    cue: false,
    present: true,
    linked: true,
    lufs: -25 - (i % 4),
    arrived_ms: now - i * 60_000,
    since_ms: now - i * 30_000,
    topic: `Topic ${i}`,
    line: '',
    note: '',
    consent: { by: 'caller', at_ms: now - i * 60_000 },
    dropped_ms: null,
    declined: null,
    banned_before: null,
  }));
  const notices = Array.from({ length: 6 }, (_, i) => ({
    id: `notice-${i}`,
    surface: 'desk',
    at_ms: now - i * 1000,
    kind: 'info',
    tone: 'plain',
    title: `Notice ${i}`,
    message: 'Something the station wants the desk to know.',
  }));
  return {
    now_ms: now,
    station: 'Bench Radio',
    mode: 'live',
    default_fallback: false,
    desk: { reachable: true, error: null, playout: { connected: true, for_ms: 60_000 }, delay: null, picture: null },
    sources,
    callers,
    seats: { presenter: 'person-1', screener: null, presenter_name: 'Maya Okafor', screener_name: null },
    carts: { version: 1, sounding: [], missing: [], desk: true, desk_error: null, importing: null, mic_open: true, ducked: false },
    chat: { influx: false, influx_since_ms: null, slow: false, hold_new: false, links_trusted: true, open_reports: 1, held: 2 },
    show: { title: 'Morning Tide', rundown: [{ at: '10:30', title: 'Phone-in', hard_post: false, key: 'P', detail: '' }] },
    step: { step: 'full', show: { name: 'Morning Tide', slug: 'morning-tide' }, on_air: true, may_change: true, next: null },
    post: null,
    notices,
    audience: { listeners: 137 + (n % 9), error: null, by_mount: [], edges: false },
    listener_delay: { ms: 23_500, basis: 'measured', desk_ms: 15_000, process_ms: 2000, rest_ms: 6500 },
    desk_taking_callers: true,
  };
}

function push(n: number): void {
  const frame = `data: ${JSON.stringify(busyDesk(n))}\n\n`;
  for (const stream of streams) stream.write(frame);
}

async function mainThreadMs(cdp: CDPSession): Promise<number> {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return (metrics.find((metric) => metric.name === 'TaskDuration')?.value ?? 0) * 1000;
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

function children(pid: number): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) found.push(Number(entry));
    } catch {
      // The process ended while the list was read.
    }
  }
  return found.flatMap((child) => [child, ...children(child)]);
}

// CPU seconds used so far by each process of the browser.
function cpuByProcess(root: number): Map<number, number> {
  const ticksPerSecond = 100;
  const used = new Map<number, number>();
  for (const pid of [root, ...children(root)]) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.split(' ') ?? [];
      used.set(pid, (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
    } catch {
      // The process ended while it was read.
    }
  }
  return used;
}

// CPU seconds between two readings, counting only processes alive at both.
function cpuBetween(before: Map<number, number>, after: Map<number, number>): number {
  let sum = 0;
  for (const [pid, seconds] of after) {
    const start = before.get(pid);
    if (start !== undefined) sum += seconds - start;
  }
  return sum;
}

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number;
  args?: { name?: string };
}

/** A main-thread task: when it started and the thread time it took, in ms. */
interface Task {
  at: number;
  ms: number;
}

// Traces the page while `during` runs; answers its main thread's tasks and
// the times of its snapshot marks.
async function traced(browser: Browser, page: Page, during: () => Promise<void>): Promise<{ tasks: Task[]; marks: number[] }> {
  await browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing', '__metadata'] });
  await page.evaluate("performance.mark('bench-page')");
  await during();
  const events = (JSON.parse((await browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] }).traceEvents;
  const pid = events.find((event) => event.name === 'bench-page')?.pid;
  const main = events.find((event) => event.pid === pid && event.name === 'thread_name' && event.args?.name === 'CrRendererMain');
  const tasks = events
    .filter((event) => event.pid === pid && event.tid === main?.tid && event.ph === 'X' && event.name === 'ThreadControllerImpl::RunTask')
    .map((event) => ({ at: event.ts / 1000, ms: (event.tdur ?? event.dur ?? 0) / 1000 }))
    .sort((a, b) => a.at - b.at);
  const marks = events.filter((event) => event.pid === pid && event.name === 'bench-snapshot').map((event) => event.ts / 1000);
  return { tasks, marks };
}

// The work between each mark and the next, from the start of the task the
// mark fell in.
function perSnapshot(tasks: Task[], marks: number[]): number[] {
  const starts = marks.map((mark) => tasks.findLast((task) => task.at <= mark)?.at ?? mark);
  return starts.map((start, k) => {
    const end = starts[k + 1] ?? start + SPACING_MS;
    return tasks.filter((task) => task.at >= start && task.at < end).reduce((sum, task) => sum + task.ms, 0);
  });
}

// The work in each 100 ms of a spell.
function perTick(tasks: Task[]): number[] {
  const first = tasks[0]?.at ?? 0;
  const buckets = new Map<number, number>();
  for (const task of tasks) {
    const bucket = Math.floor((task.at - first) / TICK_MS);
    buckets.set(bucket, (buckets.get(bucket) ?? 0) + task.ms);
  }
  const last = Math.max(0, ...buckets.keys());
  return Array.from({ length: last + 1 }, (_, bucket) => buckets.get(bucket) ?? 0);
}

interface Figures {
  snapshots: number[];
  ticks: number[];
  idleMainMs: number;
  idleCpuS: number;
}

async function measure(browser: Browser, browserPid: number, address: string): Promise<Figures> {
  streams = [];
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.addInitScript(PROBES);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(address);
  // Snapshots pushed before the page has opened its stream would be lost.
  while (streams.length === 0) await sleep(10);

  for (let n = 0; n < 20; n++, await sleep(SPACING_MS)) push(n);
  const busy = await traced(browser, page, async () => {
    for (let n = 20; n < 20 + SAMPLES; n++, await sleep(SPACING_MS)) push(n);
    await sleep(SPACING_MS);
  });
  const snapshots = perSnapshot(busy.tasks, busy.marks);

  await sleep(1000);
  const quiet = await traced(browser, page, () => sleep(QUIET_MS));
  const ticks = perTick(quiet.tasks);

  const idleStart = await mainThreadMs(cdp);
  const cpuStart = cpuByProcess(browserPid);
  for (let second = 0; second < IDLE_MS / 1000; second++, await sleep(1000)) push(10_000 + second);
  const idleCpuS = cpuBetween(cpuStart, cpuByProcess(browserPid));
  const idleMainMs = (await mainThreadMs(cdp)) - idleStart;
  await page.close();
  return { snapshots, ticks, idleMainMs, idleCpuS };
}

server.listen(0, '127.0.0.1');
await new Promise((r) => server.once('listening', r));
const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const browserPid = (browser as unknown as { process?: () => { pid?: number } }).process?.().pid ?? 0;

const baseline = await measure(browser, browserPid, `${origin}/baseline`);
const app = await measure(browser, browserPid, `${origin}/`);
await browser.close();
for (const stream of streams) stream.destroy();
server.close();

const share = (ms: number, over: number) => (ms / over) * 100;
const rows: [string, number, number, string, string][] = [
  ['snapshot applied and drawn, median', percentile(app.snapshots, 50), percentile(baseline.snapshots, 50), 'ms', ''],
  ['snapshot applied and drawn, 95th pct', percentile(app.snapshots, 95), percentile(baseline.snapshots, 95), 'ms', 'goal ≤ 2 ms'],
  ['work per 100 ms, nothing changing, median', percentile(app.ticks, 50), percentile(baseline.ticks, 50), 'ms', 'goal: tick < 0.1 ms'],
  ['work per 100 ms, nothing changing, 95th pct', percentile(app.ticks, 95), percentile(baseline.ticks, 95), 'ms', ''],
  ['idle main thread, share of a core', share(app.idleMainMs, IDLE_MS), share(baseline.idleMainMs, IDLE_MS), '%', 'goal < 1 %'],
  ['idle browser processes, share of a core', share(app.idleCpuS * 1000, IDLE_MS), share(baseline.idleCpuS * 1000, IDLE_MS), '%', ''],
];
console.log(
  `frame benchmark: ${app.snapshots.length} snapshots of a busy desk ${SPACING_MS} ms apart, ` +
    `${QUIET_MS / 1000} s quiet, ${IDLE_MS / 1000} s at one snapshot a second`,
);
console.log(`${''.padEnd(44)} ${'app'.padStart(9)}     ${'baseline'.padStart(9)}     ${'app − baseline'.padStart(14)}`);
for (const [label, mine, theirs, unit, goal] of rows) {
  const cells = [mine, theirs, mine - theirs].map((value) => `${value.toFixed(3).padStart(9)} ${unit.padEnd(3)}`);
  console.log(`${label.padEnd(44)} ${cells[0]} ${cells[1]} ${cells[2]?.padStart(18)} ${goal}`);
}
