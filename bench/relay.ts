// Relay benchmark: what the native relay adds to one request of the page, in
// the real app. Every relayed request looks at the station book's file and
// takes the station and its key from memory while the book is unchanged
// (the first request, and the first after a change, reads them on a thread
// of its own under the book lock, from the book and the key store), sends
// the request and streams the answer back over a progress channel.
// Against it stands the same request sent by the page itself with fetch,
// straight to the station with the key as a bearer, as a browser tab would.
//
// The page runs each side's round trips one after the other, from the call to
// the answer read as JSON, alternating in blocks so that both see the same
// machine. The relay's side is made by hand exactly as the interface's relay
// client makes it: a channel registered on the bridge's delivery hook, the raw
// bridge call with the relay headers, the head, then the body chunks until
// the end message, turned into a Response and read.
//
// WebKit gives a page that is not cross-origin isolated its clock in whole
// milliseconds, too coarse for a goal of one. So the round trips are timed at
// the small front that stands before the station (below): in a run of
// sequential round trips, the time from one request's arrival to the next
// one's is exactly one round trip, the answer's way back to the page and the
// page's own work included.
//
// The request is GET /api/v1/studio, the studio snapshot. A desk command's
// answer is this same complete snapshot, but every command also makes the
// station push a snapshot down the app's own event stream, which the page
// then applies and draws in the middle of the sample, on both sides; that
// redraw has nothing to do with the relay and would bury the figures.
//
// It runs twice: with the key in the desktop's secret store (gnome-keyring,
// unlocked, on the session bus scripts/with-display provides), and with no
// session bus at all, so that the key is kept in a private key file.
//
// Goal: the relay adds at most 1 ms at the median and 2 ms at the 95th
// percentile. Read the figures beside the machine's load: a relayed request
// is handed between many more threads and processes than a fetch is (the
// window's main thread, a worker, the network thread, the web process),
// and on a busy machine each hand-over waits for a core.
//
// Run after a build: scripts/with-display npx tsx bench/relay.ts build

import { spawn, execFile, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { startApp, type Driver } from '../tests/e2e/app/webdriver';
import { Invoke } from '../tests/e2e/support/invoke';
import { startStation } from '../tests/e2e/support/station';
import { frontOf } from './front';
import { PAGE_RELAY } from './page-relay';
import { percentile } from './percentile';

const build = resolve(process.argv[2] ?? 'build');
const native = join(build, 'apps/studio/native');
const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 300);
const WARM_UP = 30;
const BLOCK = 25;
const STUDIO = '/api/v1/studio';
const GOAL_MEDIAN_MS = 1;
const GOAL_P95_MS = 2;

const run = promisify(execFile);
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  throw new Error('The relay benchmark needs a session bus of its own: run it under scripts/with-display.');
}

interface Front {
  url: string;
  // When each request of a block arrived, by the block's name.
  arrivals: Map<string, bigint[]>;
  server: Server;
}

// The front before the station (front.ts) also notes the arrival of every
// request that names a block.
async function startFront(station: string): Promise<Front> {
  const arrivals = new Map<string, bigint[]>();
  const server = createServer(
    frontOf(station, (req) => {
      const block = new URL(req.url ?? '/', 'http://front').searchParams.get('block');
      if (block !== null && req.method === 'GET') {
        const times = arrivals.get(block) ?? [];
        times.push(process.hrtime.bigint());
        arrivals.set(block, times);
      }
      return false;
    }),
  );
  server.listen(0, '127.0.0.1');
  await new Promise((ready) => server.once('listening', ready));
  return { url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, arrivals, server };
}

// Put into the app's page: one block of sequential round trips of either
// kind, each request naming the block in its query, which the station
// ignores.
const PROBE = `(() => {
${PAGE_RELAY}
  async function direct(address, key) {
    return studio(await fetch(address, { headers: { Authorization: 'Bearer ' + key }, cache: 'no-store' }));
  }

  async function studio(answer) {
    if (answer.status !== 200) throw new Error('the station answered ' + answer.status + ': ' + (await answer.text()));
    return answer.json();
  }

  window.__relayBench = async (kind, count, station, block) => {
    const path = station.path + '?block=' + block;
    for (let i = 0; i < count; i++) {
      const snapshot = kind === 'relay' ? await studio(await relayed(station.id, path)) : await direct(station.url + path, station.key);
      if (typeof snapshot.now_ms !== 'number') throw new Error('the answer is not a studio snapshot');
    }
    return count;
  };
})();`;

interface Station {
  id: string;
  url: string;
  key: string;
  path: string;
}

type Side = 'relay' | 'direct';

let blocks = 0;

// Runs one block of round trips in the page and answers the times between
// the arrivals of its requests at the front: one round trip each, one fewer
// than the block has requests.
async function roundTrips(app: Driver, front: Front, side: Side, count: number, station: Station): Promise<number[]> {
  const block = `${side}-${++blocks}`;
  const answer = await app.executeAsync<number | { error: string }>(
    `const [side, count, station, block, done] = arguments;
     window.__relayBench(side, count, station, block).then(done, (error) => done({ error: String(error) }));`,
    side,
    count,
    station,
    block,
  );
  if (typeof answer !== 'number') throw new Error(`a ${side} round trip failed: ${answer.error}`);
  const arrived = front.arrivals.get(block) ?? [];
  front.arrivals.delete(block);
  if (arrived.length !== count) throw new Error(`${arrived.length} of the block's ${count} requests reached the station`);
  return arrived.slice(1).map((at, i) => Number(at - arrived[i]!) / 1e6);
}

interface Store {
  kept: 'keychain' | 'file';
  label: string;
  env: Record<string, string>;
  stop(): Promise<void>;
}

interface Home extends Record<string, string> {
  HOME: string;
}

// A home of its own for each store: the book, the key file, the keyring and
// the web view's caches all go there.
function homeFor(name: string): Home {
  const home = mkdtempSync(join(tmpdir(), `tarnwell-bench-relay-${name}-`));
  const runtime = join(home, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  return {
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: runtime,
  };
}

// The web view's processes may still be writing their caches for a moment
// after the session ends.
async function removeHome(home: Home): Promise<void> {
  for (let tries = 0; ; tries++) {
    try {
      rmSync(home.HOME, { recursive: true, force: true });
      return;
    } catch (error) {
      if (tries === 20) throw error;
      await sleep(250);
    }
  }
}

async function secretServiceOwned(): Promise<boolean> {
  const { stdout } = await run('gdbus', [
    'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.secrets',
  ]);
  return stdout.includes('true');
}

// The desktop's store: gnome-keyring on the session bus, its login keyring
// made and unlocked with a password on standard input, its files in a home
// of its own.
async function keychainStore(): Promise<Store> {
  const env = homeFor('keychain');
  const daemon: ChildProcess = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  daemon.stdin!.end('bench');
  for (let tries = 0; !(await secretServiceOwned()); tries++) {
    if (tries === 100) throw new Error('gnome-keyring did not take the secret store name on the session bus');
    await sleep(100);
  }
  return {
    kept: 'keychain',
    label: 'key in the secret store',
    env,
    async stop() {
      daemon.kill();
      await removeHome(env);
    },
  };
}

// No session bus at all: the address leads nowhere, so the key goes to a
// private key file.
function fileStore(): Store {
  const env = homeFor('file');
  return {
    kept: 'file',
    label: 'key in a key file',
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(env.HOME, 'no-bus')}` },
    stop: () => removeHome(env),
  };
}

interface Figures {
  relay: number[];
  direct: number[];
}

async function measure(store: Store, front: Front, key: string): Promise<Figures> {
  const book = new Invoke(join(native, 'tarnwell-invoke'), store.env);
  const saved = await book.call('station_save', { url: front.url, key });
  if ((await book.end()) !== 0) throw new Error('tarnwell-invoke did not end cleanly');
  const info = saved.ok as { id: string; kept: string } | undefined;
  if (!info) throw new Error(`the station could not be put into the book: ${saved.error}`);
  if (info.kept !== store.kept) throw new Error(`the key went to the ${info.kept} store, not the ${store.kept} one`);
  const station: Station = { id: info.id, url: front.url, key, path: STUDIO };

  const app = await startApp(join(native, 'tarnwell-studio'), [], store.env);
  try {
    await app.waitFor(`return document.querySelector('[data-link]')?.dataset.link === 'live';`, 20_000);
    await app.execute(PROBE);
    await roundTrips(app, front, 'relay', WARM_UP, station);
    await roundTrips(app, front, 'direct', WARM_UP, station);
    const figures: Figures = { relay: [], direct: [] };
    for (let round = 0; figures.relay.length < SAMPLES; round++) {
      // Each side goes first in every other round, so that neither always
      // follows the other.
      const order: Side[] = round % 2 === 0 ? ['relay', 'direct'] : ['direct', 'relay'];
      for (const side of order) figures[side].push(...(await roundTrips(app, front, side, BLOCK, station)));
    }
    return { relay: figures.relay.slice(0, SAMPLES), direct: figures.direct.slice(0, SAMPLES) };
  } finally {
    await app.close();
  }
}

const station = await startStation(['--seed', 'demo']);
const front = await startFront(station.url);
const results: [Store, Figures][] = [];
try {
  for (const make of [keychainStore, async () => fileStore()]) {
    const store = await make();
    try {
      results.push([store, await measure(store, front, station.key)]);
    } finally {
      await store.stop();
    }
  }
} finally {
  front.server.close();
  await station.stop();
}

console.log(`relay benchmark: ${SAMPLES} round trips of GET ${STUDIO} each way from the app's page, in blocks of ${BLOCK}`);
console.log(`${''.padEnd(32)} ${'relay'.padStart(9)}    ${'direct'.padStart(9)}    ${'added'.padStart(9)}`);
for (const [store, figures] of results) {
  for (const [p, goal] of [[50, GOAL_MEDIAN_MS], [95, GOAL_P95_MS]] as const) {
    const relay = percentile(figures.relay, p);
    const direct = percentile(figures.direct, p);
    const label = `${store.label}, ${p === 50 ? 'median' : '95th pct'}`;
    console.log(
      `${label.padEnd(32)} ${relay.toFixed(2).padStart(9)} ms ${direct.toFixed(2).padStart(9)} ms ${(relay - direct).toFixed(2).padStart(9)} ms  goal ≤ ${goal} ms added`,
    );
  }
}
