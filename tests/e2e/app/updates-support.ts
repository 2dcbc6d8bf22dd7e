// What the update tests of the real app share: an update server on this
// computer, keys made for the run with minisign, packages that are small
// scripts, a home in which the app runs "as an AppImage", the helpers that
// read and press the Updates panel, and the set-up every file of them starts
// from.

import { afterAll, beforeAll, expect } from 'vitest';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  realpathSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startApp, type Driver } from './webdriver';
import { startStation, type SimStation } from '../support/station';
import { Invoke } from '../support/invoke';

const build = resolve(process.env.TARNWELL_BUILD ?? 'build');
const native = join(build, 'apps/studio/native');
export const probe = join(native, 'tarnwell-studio-probe');
export const shipping = join(native, 'tarnwell-studio');
const shots = join(build, 'screenshots');
const cache = existsSync(join(build, 'CMakeCache.txt')) ? readFileSync(join(build, 'CMakeCache.txt'), 'utf8') : '';
export const builtWithEndpoint = /^TARNWELL_UPDATE_ENDPOINT:STRING=.+$/m.test(cache);

export const SIGNATURE_NOTE =
  'The update is checked against the project’s signature before anything is installed. The studio app restarts when it is done; nothing happens until you ask.';
export const kept = (version: string) =>
  `Version ${version} is kept from before the last update. If this version misbehaves, roll back to it; the studio app restarts, and stops pointing at this version until a newer one is out (it stays here, marked as the one you rolled back from). A version older than 1.0.5 does not read 1.0.5's list of stations, so after rolling back to one you sign in again.`;
export const onAir = (n: number) =>
  `The station is on air: ${n} ${n === 1 ? 'strip is' : 'strips are'} open on the desk. Updating waits until nothing is open.`;
export const NOTES = 'Faster start and a steadier desk.';

// ---------------------------------------------------------------------------
// Keys and packages, made with the real minisign tool as a release is.

export interface Key {
  secret: string;
  // The public key file as Base64 of its two lines, the form the build takes.
  public: string;
}

function makeKey(folder: string, name: string): Key {
  const secret = join(folder, `${name}.key`);
  const pub = join(folder, `${name}.pub`);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', secret], { stdio: 'ignore' });
  return { secret, public: readFileSync(pub).toString('base64') };
}

// The package's signature as the manifest carries it: Base64 of the
// signature file.
export function sign(folder: string, bytes: Buffer, key: Key, comment: string): string {
  const file = join(folder, `package-${Date.now()}-${Math.random().toString(36).slice(2)}`);
  writeFileSync(file, bytes);
  execFileSync('minisign', ['-S', '-s', key.secret, '-m', file, '-x', `${file}.minisig`, '-t', comment], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return readFileSync(`${file}.minisig`).toString('base64');
}

// A fake AppImage: a script that notes its version and process id in a
// marker file when it runs, then padding up to the size asked for, which the
// shell never reaches.
export function fakeAppImage(version: string, marker: string, size = 0): Buffer {
  const script = Buffer.from(`#!/bin/sh\necho "${version} $$" >> '${marker}'\nexit 0\n`);
  if (size <= script.length) return script;
  const line = '# ' + 'x'.repeat(77) + '\n';
  const padding = line.repeat(Math.ceil((size - script.length) / line.length));
  return Buffer.concat([script, Buffer.from(padding)]).subarray(0, size);
}

// ---------------------------------------------------------------------------
// The update server: the manifest at /updates/latest.json and one package,
// whose second half can be held back until the test lets it go.

export interface UpdateServer {
  endpoint: string;
  packageUrl: string;
  requests: string[];
  offer(manifest: { status?: number; body: string }, bytes?: Buffer): void;
  // Holds back the second half of the next downloads; answers the release.
  hold(): () => void;
  close(): Promise<void>;
}

async function startUpdateServer(): Promise<UpdateServer> {
  let manifest = { status: 204, body: '' };
  let bytes: Buffer = Buffer.alloc(0);
  let gate: Promise<void> | null = null;
  const requests: string[] = [];
  const server: Server = createServer((req, res) => {
    requests.push(req.url ?? '');
    if (req.url === '/updates/latest.json') {
      res.writeHead(manifest.status, { 'content-type': 'application/json' });
      res.end(manifest.body);
    } else if (req.url === '/Tarnwell-1.2.0-x86_64.AppImage') {
      const body = bytes;
      const held = gate;
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
      const half = Math.floor(body.length / 2);
      res.write(body.subarray(0, half));
      void (held ?? Promise.resolve()).then(() => res.end(body.subarray(half)));
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  const base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  return {
    endpoint: `${base}/updates/latest.json`,
    packageUrl: `${base}/Tarnwell-1.2.0-x86_64.AppImage`,
    requests,
    offer(next, nextBytes) {
      manifest = { status: next.status ?? 200, body: next.body };
      if (nextBytes) bytes = nextBytes;
    },
    hold() {
      let release!: () => void;
      gate = new Promise((done) => (release = done));
      return () => {
        gate = null;
        release();
      };
    },
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}

export function manifestFor(url: string, signature: string): string {
  return JSON.stringify({
    version: '1.2.0',
    notes: NOTES,
    pub_date: '2026-12-10T09:00:00Z',
    platforms: { 'linux-x86_64-appimage': { url, signature } },
  });
}

// ---------------------------------------------------------------------------
// A home for one run of the app: its book names the station, and it runs
// "as an AppImage" from a fake one.

export interface Home {
  dir: string;
  appimage: string;
  data: string;
  marker: string;
  env: Record<string, string>;
  original: Buffer;
}

async function makeHome(station: SimStation): Promise<Home> {
  const dir = mkdtempSync(join(tmpdir(), 'tarnwell-updates-test-'));
  const appimage = join(dir, 'apps', 'Tarnwell.AppImage');
  const data = join(dir, 'data', 'org.tarnwell.studio');
  const marker = join(dir, 'ran');
  mkdirSync(join(dir, 'apps'));
  const original = fakeAppImage('1.1.0', marker);
  writeFileSync(appimage, original);
  // An unusual mode, so that a file that did not inherit it shows.
  chmodSync(appimage, 0o751);
  // Keys go to a private key file: no secret store answers on this bus.
  const env = {
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_DATA_HOME: join(dir, 'data'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(dir, 'no-bus')}`,
    APPIMAGE: appimage,
  };
  const book = new Invoke(join(native, 'tarnwell-invoke'), env);
  expect((await book.call('station_save', { url: station.url, key: station.key })).ok).toMatchObject({
    current: true,
  });
  expect(await book.end()).toBe(0);
  return { dir, appimage, data, marker, env, original };
}

// The files beside the AppImage and in the data folder, by name.
export function filesOf(home: Home): { apps: string[]; data: string[] } {
  const list = (folder: string) => (existsSync(folder) ? readdirSync(folder).sort() : []);
  return { apps: list(join(home.dir, 'apps')), data: list(home.data) };
}

export function mode(file: string): number {
  return statSync(file).mode & 0o7777;
}

// The running probe programs of this home, found by their program file and
// their environment.
export function appProcesses(home: Home): number[] {
  const program = realpathSync(probe);
  const pids: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== program) continue;
      if (!readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`APPIMAGE=${home.appimage}`)) continue;
      pids.push(Number(entry));
    } catch {
      // A process that ended meanwhile, or one that is not ours to read.
    }
  }
  return pids;
}

// Runs a request to the station once more when the connection it went out
// on was closed under it: the station ends idle connections after a few
// seconds, and one may close just as it is reused. Every request sent this
// way sets a state, so sending it twice does no harm.
async function again<T>(request: () => Promise<T>): Promise<T> {
  try {
    return await request();
  } catch (error) {
    if (!(error instanceof TypeError)) throw error;
    return request();
  }
}

export async function until<T>(what: string, probeOnce: () => T | undefined | null | false, timeoutMs = 20_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = probeOnce();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// ---------------------------------------------------------------------------
// The app and its panel.

export async function startProbe(home: Home, server: UpdateServer, key: Key, version?: string): Promise<Driver> {
  return startApp(probe, [], {
    ...home.env,
    TARNWELL_PROBE_UPDATE_ENDPOINT: server.endpoint,
    TARNWELL_PROBE_UPDATE_PUBKEY: key.public,
    ...(version ? { TARNWELL_PROBE_UPDATE_VERSION: version } : {}),
  });
}

// Waits for the frame to follow the station live, then opens Settings,
// whose first panel is Updates.
export async function openUpdates(app: Driver): Promise<void> {
  await app.waitFor(`return document.querySelector('[data-link]')?.dataset.link === 'live';`, 30_000);
  await app.waitFor(`const lamp = document.querySelector('[data-lamp]')?.dataset.lamp; return lamp !== undefined && lamp !== 'unseen';`);
  await app.waitFor(`
    const button = [...document.querySelectorAll('nav.tabs button')].find((b) => b.textContent.trim() === 'Settings');
    if (!button) return false;
    button.click();
    return true;`);
  await app.waitFor(`return document.querySelector('[data-panel="settings.updates"]') !== null;`);
}

// The panel's texts, one per heading, paragraph or button, as a reader meets
// them; a disabled button is marked.
async function panel(app: Driver): Promise<string[]> {
  return app.execute<string[]>(`
    const panel = document.querySelector('[data-panel="settings.updates"]');
    if (!panel) return [];
    return [...panel.querySelectorAll('h2, span, p, button')].map((node) => {
      const text = (node.textContent ?? '').replace(/\\s+/g, ' ').trim();
      if (node.tagName !== 'BUTTON') return text;
      return node.disabled ? '[' + text + '] (disabled)' : '[' + text + ']';
    });`);
}

export async function panelShows(app: Driver, text: string, timeoutMs = 20_000): Promise<string[]> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const texts = await panel(app);
    if (texts.includes(text)) return texts;
    if (Date.now() > end) throw new Error(`the panel never showed ${JSON.stringify(text)}: ${JSON.stringify(texts)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Asks again and waits until the answer is in: the update server has been
// asked and the button is free again.
export async function checkAgain(app: Driver, server: UpdateServer): Promise<void> {
  const asked = manifestRequests(server);
  await press(app, 'Check again');
  await until('the manifest request', () => manifestRequests(server) > asked);
  await panelShows(app, '[Check again]');
}

export function manifestRequests(server: UpdateServer): number {
  return server.requests.filter((path) => path === '/updates/latest.json').length;
}

// Presses the panel's button with this label as soon as it is enabled.
export async function press(app: Driver, label: string): Promise<void> {
  await app.waitFor(
    `const panel = document.querySelector('[data-panel="settings.updates"]');
     const button = [...(panel?.querySelectorAll('button') ?? [])]
       .find((b) => b.textContent.trim() === ${JSON.stringify(label)} && !b.disabled);
     if (!button) return false;
     button.click();
     return true;`,
    20_000,
  );
}

export async function shot(app: Driver, name: string): Promise<void> {
  // The last change is drawn before the picture is taken.
  await app.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)));`);
  mkdirSync(shots, { recursive: true });
  writeFileSync(join(shots, `${name}.png`), await app.screenshot());
}

// ---------------------------------------------------------------------------
// The set-up every file of update tests starts from: the demo station with
// its clock held in the morning show, the update server, the project's key
// and a stranger's, and the homes made during the file, removed after it.

export class UpdateRun {
  station!: SimStation;
  server!: UpdateServer;
  keys!: string;
  project!: Key;
  stranger!: Key;
  // The strips open on the desk when the run starts.
  strips!: string[];
  private readonly homes: string[] = [];

  async start(): Promise<void> {
    this.station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
    this.server = await startUpdateServer();
    this.keys = mkdtempSync(join(tmpdir(), 'tarnwell-update-keys-'));
    this.project = makeKey(this.keys, 'project');
    this.stranger = makeKey(this.keys, 'stranger');
    const answer = await fetch(this.station.url + '/api/v1/studio', { headers: { authorization: `Bearer ${this.station.key}` } });
    const view = (await answer.json()) as { sources: { identity: string; on_air: boolean; mute: boolean }[] };
    this.strips = view.sources.filter((s) => s.on_air && !s.mute).map((s) => s.identity);
    // The demo station starts with a show on air.
    expect(this.strips).toHaveLength(2);
  }

  async stop(): Promise<void> {
    await this.server?.close();
    await this.station?.stop();
    for (const dir of [this.keys, ...this.homes]) if (dir) rmSync(dir, { recursive: true, force: true });
  }

  // Opens or closes strips on the station's desk as a presenter would.
  async onAirStrips(identities: string[], on: boolean): Promise<void> {
    for (const identity of identities) {
      const answer = await again(() =>
        fetch(this.station.url + '/api/v1/desk/commands', {
          method: 'POST',
          headers: { authorization: `Bearer ${this.station.key}`, 'content-type': 'application/json' },
          body: JSON.stringify({ op: 'on_air', identity, on }),
        }),
      );
      expect(answer.status).toBe(200);
    }
  }

  // The station answers its studio view late, so the desk check before an
  // install or a rollback takes a while and the panel's busy state can be
  // seen; nothing else the window needs is slowed.
  async slowDeskCheck(ms: number | null): Promise<void> {
    await again(() => this.station.sim('/_sim/misbehave', { slow: ms === null ? null : { ms, path: '/api/v1/studio' } }));
  }

  async home(): Promise<Home> {
    const made = await makeHome(this.station);
    this.homes.push(made.dir);
    return made;
  }
}

/** Sets up a run before the file's tests and takes it down after them. */
export function updateRun(): UpdateRun {
  const run = new UpdateRun();
  beforeAll(() => run.start());
  afterAll(() => run.stop());
  return run;
}
