// The Updates panel of the real app against an update server on this
// computer: the probe build is pointed at that server and at a key made for
// the run with minisign, runs "as an AppImage" whose file is a small script,
// and goes through check, download with progress, the wait for the desk,
// install and restart, rollback and restart, and the refusals in between.
// The program users run is shown to take no such settings.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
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
  unlinkSync,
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
const probe = join(native, 'tarnwell-studio-probe');
const shipping = join(native, 'tarnwell-studio');
const shots = join(build, 'screenshots');
const cache = existsSync(join(build, 'CMakeCache.txt')) ? readFileSync(join(build, 'CMakeCache.txt'), 'utf8') : '';
const builtWithEndpoint = /^TARNWELL_UPDATE_ENDPOINT:STRING=.+$/m.test(cache);

const SIGNATURE_NOTE =
  'The update is checked against the project’s signature before anything is installed. The studio app restarts when it is done; nothing happens until you ask.';
const kept = (version: string) =>
  `Version ${version} is kept from before the last update. If this version misbehaves, roll back to it; the studio app restarts, and stops pointing at this version until a newer one is out (it stays here, marked as the one you rolled back from). A version older than 1.0.5 does not read 1.0.5's list of stations, so after rolling back to one you sign in again.`;
const onAir = (n: number) =>
  `The station is on air: ${n} ${n === 1 ? 'strip is' : 'strips are'} open on the desk. Updating waits until nothing is open.`;
const NOTES = 'Faster start and a steadier desk.';

// ---------------------------------------------------------------------------
// Keys and packages, made with the real minisign tool as a release is.

interface Key {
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
function sign(folder: string, bytes: Buffer, key: Key, comment: string): string {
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
function fakeAppImage(version: string, marker: string, size = 0): Buffer {
  const script = Buffer.from(`#!/bin/sh\necho "${version} $$" >> '${marker}'\nexit 0\n`);
  if (size <= script.length) return script;
  const line = '# ' + 'x'.repeat(77) + '\n';
  const padding = line.repeat(Math.ceil((size - script.length) / line.length));
  return Buffer.concat([script, Buffer.from(padding)]).subarray(0, size);
}

// ---------------------------------------------------------------------------
// The update server: the manifest at /updates/latest.json and one package,
// whose second half can be held back until the test lets it go.

interface UpdateServer {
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

function manifestFor(url: string, signature: string): string {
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

interface Home {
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
function filesOf(home: Home): { apps: string[]; data: string[] } {
  const list = (folder: string) => (existsSync(folder) ? readdirSync(folder).sort() : []);
  return { apps: list(join(home.dir, 'apps')), data: list(home.data) };
}

function mode(file: string): number {
  return statSync(file).mode & 0o7777;
}

// The running probe programs of this home, found by their program file and
// their environment.
function appProcesses(home: Home): number[] {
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

async function until<T>(what: string, probeOnce: () => T | undefined | null | false, timeoutMs = 20_000): Promise<T> {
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

async function startProbe(home: Home, server: UpdateServer, key: Key, version?: string): Promise<Driver> {
  return startApp(probe, [], {
    ...home.env,
    TARNWELL_PROBE_UPDATE_ENDPOINT: server.endpoint,
    TARNWELL_PROBE_UPDATE_PUBKEY: key.public,
    ...(version ? { TARNWELL_PROBE_UPDATE_VERSION: version } : {}),
  });
}

// Waits for the frame to follow the station live, then opens Settings,
// whose first panel is Updates.
async function openUpdates(app: Driver): Promise<void> {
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

async function panelShows(app: Driver, text: string, timeoutMs = 20_000): Promise<string[]> {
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
async function checkAgain(app: Driver, server: UpdateServer): Promise<void> {
  const asked = manifestRequests(server);
  await press(app, 'Check again');
  await until('the manifest request', () => manifestRequests(server) > asked);
  await panelShows(app, '[Check again]');
}

function manifestRequests(server: UpdateServer): number {
  return server.requests.filter((path) => path === '/updates/latest.json').length;
}

// Presses the panel's button with this label as soon as it is enabled.
async function press(app: Driver, label: string): Promise<void> {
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

async function shot(app: Driver, name: string): Promise<void> {
  // The last change is drawn before the picture is taken.
  await app.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)));`);
  mkdirSync(shots, { recursive: true });
  writeFileSync(join(shots, `${name}.png`), await app.screenshot());
}


// ---------------------------------------------------------------------------

describe('the Updates panel in the app', () => {
  let station: SimStation;
  let server: UpdateServer;
  let keys: string;
  let project: Key;
  let stranger: Key;
  let strips: string[];
  const homes: string[] = [];

  // Opens or closes strips on the station's desk as a presenter would.
  async function onAirStrips(identities: string[], on: boolean): Promise<void> {
    for (const identity of identities) {
      const answer = await again(() =>
        fetch(station.url + '/api/v1/desk/commands', {
          method: 'POST',
          headers: { authorization: `Bearer ${station.key}`, 'content-type': 'application/json' },
          body: JSON.stringify({ op: 'on_air', identity, on }),
        }),
      );
      expect(answer.status).toBe(200);
    }
  }

  // The station answers its studio view late, so the desk check before an
  // install or a rollback takes a while and the panel's busy state can be
  // seen; nothing else the window needs is slowed.
  async function slowDeskCheck(ms: number | null): Promise<void> {
    await again(() => station.sim('/_sim/misbehave', { slow: ms === null ? null : { ms, path: '/api/v1/studio' } }));
  }

  async function home(): Promise<Home> {
    const made = await makeHome(station);
    homes.push(made.dir);
    return made;
  }

  beforeAll(async () => {
    station = await startStation(['--seed', 'demo', '--clock', '2026-12-16T10:00:00Z']);
    server = await startUpdateServer();
    keys = mkdtempSync(join(tmpdir(), 'tarnwell-update-keys-'));
    project = makeKey(keys, 'project');
    stranger = makeKey(keys, 'stranger');
    const answer = await fetch(station.url + '/api/v1/studio', { headers: { authorization: `Bearer ${station.key}` } });
    const view = (await answer.json()) as { sources: { identity: string; on_air: boolean; mute: boolean }[] };
    strips = view.sources.filter((s) => s.on_air && !s.mute).map((s) => s.identity);
    // The demo station starts with a show on air.
    expect(strips).toHaveLength(2);
  });

  afterAll(async () => {
    await server?.close();
    await station?.stop();
    for (const dir of [keys, ...homes]) if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('lets the probe build alone take its update server and key from the environment', async () => {
    const made = await home();
    const small = fakeAppImage('1.2.0', made.marker);
    server.offer({ body: manifestFor(server.packageUrl, sign(keys, small, project, 'version:1.2.0')) }, small);
    const env = {
      ...made.env,
      TARNWELL_PROBE_UPDATE_ENDPOINT: server.endpoint,
      TARNWELL_PROBE_UPDATE_PUBKEY: project.public,
      TARNWELL_PROBE_UPDATE_VERSION: '1.0.0',
    };
    const ask = `
      const done = arguments[0];
      fetch('/ipc/update_check', { method: 'POST', body: new TextEncoder().encode('{}') })
        .then(async (r) => done({ status: r.status, text: await r.text() }))
        .catch((e) => done({ status: 0, text: String(e) }));`;
    const before = manifestRequests(server);
    const plain = await startApp(shipping, [], env);
    let answer: { status: number; text: string };
    try {
      await plain.waitFor(`return document.querySelector('#app')?.children.length > 0`);
      answer = await plain.executeAsync<{ status: number; text: string }>(ask);
    } finally {
      await plain.close();
    }
    expect(manifestRequests(server)).toBe(before);
    if (!builtWithEndpoint) {
      expect(answer.status).toBe(200);
      expect(JSON.parse(answer.text)).toEqual({ enabled: false, current: '1.1.0', available: null, previous: null });
    }

    const probed = await startApp(probe, [], env);
    try {
      await probed.waitFor(`return document.querySelector('#app')?.children.length > 0`);
      answer = await probed.executeAsync<{ status: number; text: string }>(ask);
    } finally {
      await probed.close();
    }
    expect(manifestRequests(server)).toBe(before + 1);
    expect(answer.status).toBe(200);
    expect(JSON.parse(answer.text)).toMatchObject({ enabled: true, current: '1.0.0', available: { version: '1.2.0' } });
  });

  it('shows every refusal in the panel and installs nothing', async () => {
    const made = await home();
    // A copy of 1.0.5 is kept from an earlier update, for the rollback refusal.
    mkdirSync(made.data, { recursive: true });
    writeFileSync(join(made.data, 'previous.AppImage'), fakeAppImage('1.0.5', made.marker), { mode: 0o751 });
    writeFileSync(join(made.data, 'updates.json'), '{"previous":"1.0.5","skip":null}');
    const package120 = fakeAppImage('1.2.0', made.marker, 40_000);
    const signed = sign(keys, package120, project, 'version:1.2.0 Tarnwell 1.2.0');
    const packageRequests = () => server.requests.filter((path) => path.endsWith('.AppImage')).length;

    type Row = {
      name: string;
      // What the update server offers, and what the row does in the panel.
      offer: () => void;
      act: 'check' | 'install' | 'guard' | 'rollback';
      sentence: string;
      downloads: number;
    };
    const rows: Row[] = [
      {
        name: 'manifest-refused',
        offer: () => server.offer({ status: 500, body: '{}' }),
        act: 'check',
        sentence: 'Could not check for updates: update endpoint did not respond with a successful status code',
        downloads: 0,
      },
      {
        name: 'plain-http-package',
        offer: () => server.offer({ body: manifestFor('http://updates.example.org/Tarnwell-1.2.0-x86_64.AppImage', signed) }),
        act: 'check',
        sentence:
          'Could not check for updates: the package address must use https: http://updates.example.org/Tarnwell-1.2.0-x86_64.AppImage',
        downloads: 0,
      },
      {
        name: 'another-key',
        offer: () =>
          server.offer(
            { body: manifestFor(server.packageUrl, sign(keys, package120, stranger, 'version:1.2.0')) },
            package120,
          ),
        act: 'install',
        sentence: 'The update was not installed: the update was signed with another key',
        downloads: 1,
      },
      {
        name: 'another-version',
        offer: () =>
          server.offer({ body: manifestFor(server.packageUrl, sign(keys, package120, project, 'version:1.1.9')) }, package120),
        act: 'install',
        sentence: "The update was not installed: the update's signature was not made for version 1.2.0",
        downloads: 1,
      },
      {
        name: 'altered-package',
        offer: () => {
          const altered = Buffer.from(package120);
          altered[altered.length - 2] ^= 1;
          server.offer({ body: manifestFor(server.packageUrl, signed) }, altered);
        },
        act: 'install',
        sentence: "The update was not installed: the update's signature does not match the package",
        downloads: 1,
      },
      {
        name: 'on-air',
        offer: () => server.offer({ body: manifestFor(server.packageUrl, signed) }, package120),
        act: 'guard',
        sentence: onAir(2),
        downloads: 0,
      },
      {
        name: 'kept-copy-gone',
        offer: () => server.offer({ body: manifestFor(server.packageUrl, signed) }, package120),
        act: 'rollback',
        sentence: 'Could not roll back: the kept copy of the earlier version is gone',
        downloads: 0,
      },
    ];

    await onAirStrips(strips, false);
    rows[0].offer();
    const asked = manifestRequests(server);
    const app = await startProbe(made, server, project);
    try {
      await openUpdates(app);
      await panelShows(app, rows[0].sentence);
      // The check that runs by itself 20 seconds after start-up would clear a
      // sentence under the test's eyes; it is let run first.
      await until('the check after start-up', () => manifestRequests(server) >= asked + 2, 40_000);
      await panelShows(app, '[Check again]');

      for (const row of rows) {
        const downloadsBefore = packageRequests();
        row.offer();
        if (row.act === 'guard') await onAirStrips(strips, true);
        await checkAgain(app, server);
        if (row.act === 'install') {
          await press(app, 'Download and install');
        } else if (row.act === 'rollback') {
          // Deleted by hand after the check that offered it.
          unlinkSync(join(made.data, 'previous.AppImage'));
          await press(app, 'Roll back to 1.0.5');
        }
        const texts = await panelShows(app, row.sentence);
        await shot(app, `updates-refused-${row.name}`);
        if (row.act === 'guard') {
          // The buttons that would restart the app wait with the warning.
          expect(texts).toContain('[Download and install] (disabled)');
          expect(texts).toContain('[Roll back to 1.0.5] (disabled)');
          await onAirStrips(strips, false);
          await panelShows(app, '[Download and install]');
        } else {
          expect(texts.filter((text) => text.startsWith('Could not') || text.startsWith('The update was'))).toEqual([
            row.sentence,
          ]);
        }
        expect({ row: row.name, downloads: packageRequests() - downloadsBefore }).toEqual({
          row: row.name,
          downloads: row.downloads,
        });
        // Nothing was installed, staged or forgotten.
        expect(readFileSync(made.appimage)).toEqual(made.original);
        expect(mode(made.appimage)).toBe(0o751);
        expect(filesOf(made)).toEqual({
          apps: ['Tarnwell.AppImage'],
          data: row.act === 'rollback' ? ['updates.json'] : ['previous.AppImage', 'updates.json'],
        });
        expect(readFileSync(join(made.data, 'updates.json'), 'utf8')).toBe('{"previous":"1.0.5","skip":null}');
      }
      expect(existsSync(made.marker)).toBe(false);
    } finally {
      await app.close();
    }
  });

  describe('an update from check to rollback', () => {
    let made: Home;
    let package120: Buffer;

    beforeAll(async () => {
      made = await home();
      // About three megabytes, so the progress has something to count.
      package120 = fakeAppImage('1.2.0', made.marker, 3_000_000);
      server.offer(
        { body: manifestFor(server.packageUrl, sign(keys, package120, project, 'version:1.2.0 Tarnwell 1.2.0')) },
        package120,
      );
      await onAirStrips(strips, false);
    });

    afterAll(async () => {
      await slowDeskCheck(null);
    });

    it('checks, downloads with progress, waits for the desk, installs and restarts', async () => {
      const app = await startProbe(made, server, project);
      try {
        await openUpdates(app);
        const found = await panelShows(app, 'Version 1.2.0 is available.');
        expect(found).toEqual([
          'Updates',
          'Tarnwell 1.1.0',
          'Version 1.2.0 is available.',
          expect.stringMatching(/^Released .*December.*2026\.$|^Released .*2026.*December.*\.$/),
          NOTES,
          '[Download and install]',
          '[Check again]',
          SIGNATURE_NOTE,
        ]);
        expect(
          await app.execute<string[]>(`return [...document.querySelectorAll('button')].map((b) => b.textContent.trim());`),
        ).toContain('Update 1.2.0 available');
        await shot(app, 'updates-found');

        // The package comes in halfway and stops there.
        const release = server.hold();
        const downloadsBefore = server.requests.filter((path) => path.endsWith('.AppImage')).length;
        await press(app, 'Download and install');
        const halfway = await panelShows(app, '1.5 MB of 3.0 MB (50 %)');
        expect(halfway).toContain('[Downloading…] (disabled)');
        expect(halfway).toContain('[Check again] (disabled)');
        await shot(app, 'updates-downloading');

        // A show goes on air while the rest comes in: the package is kept,
        // and nothing is installed.
        await onAirStrips(strips.slice(0, 1), true);
        await panelShows(app, onAir(1));
        release();
        const waiting = await panelShows(app, '[Install and restart] (disabled)');
        expect(waiting).toEqual([
          'Updates',
          'Tarnwell 1.1.0',
          'Version 1.2.0 is available.',
          expect.stringMatching(/^Released /),
          NOTES,
          onAir(1),
          '[Install and restart] (disabled)',
          '[Check again]',
          SIGNATURE_NOTE,
        ]);
        expect(readFileSync(made.appimage)).toEqual(made.original);
        expect(filesOf(made).data).toEqual([]);
        await shot(app, 'updates-ready');

        // Off air, the install may start; the refusal stays in sight until
        // the next attempt goes through.
        await onAirStrips(strips.slice(0, 1), false);
        const ready = await panelShows(app, '[Install and restart]');
        expect(ready).toContain(onAir(1));

        const [pid, ...others] = appProcesses(made);
        expect(others).toEqual([]);
        await slowDeskCheck(2_500);
        await press(app, 'Install and restart');
        const installing = await panelShows(app, '[Installing…] (disabled)');
        expect(installing).not.toContain(onAir(1));
        await shot(app, 'updates-installing');

        // The restart runs the AppImage path again, in the same process:
        // the new version's script notes the app's own process id.
        await until('the restart', () => existsSync(made.marker) && readFileSync(made.marker, 'utf8'), 20_000);
        expect(readFileSync(made.marker, 'utf8')).toBe(`1.2.0 ${pid}\n`);
        expect(appProcesses(made)).toEqual([]);
        expect(server.requests.filter((path) => path.endsWith('.AppImage')).length - downloadsBefore).toBe(1);

        expect(readFileSync(made.appimage)).toEqual(package120);
        expect(mode(made.appimage)).toBe(0o751);
        expect(readFileSync(join(made.data, 'previous.AppImage'))).toEqual(made.original);
        expect(mode(join(made.data, 'previous.AppImage'))).toBe(0o751);
        expect(readFileSync(join(made.data, 'updates.json'), 'utf8')).toBe('{"previous":"1.1.0","skip":null}');
        expect(filesOf(made)).toEqual({ apps: ['Tarnwell.AppImage'], data: ['previous.AppImage', 'updates.json'] });
      } finally {
        app.abandon();
        await slowDeskCheck(null);
      }
    });

    it('after the restart, rolls back to the kept copy and restarts', async () => {
      rmSync(made.marker, { force: true });
      // The program now plays the version it was updated to.
      const app = await startProbe(made, server, project, '1.2.0');
      try {
        await openUpdates(app);
        const offered = await panelShows(app, '[Roll back to 1.1.0]');
        expect(offered).toEqual([
          'Updates',
          'Tarnwell 1.2.0',
          'You have the latest version.',
          expect.stringMatching(/^Checked .+\.$/),
          '[Check now]',
          kept('1.1.0'),
          '[Roll back to 1.1.0]',
        ]);
        await shot(app, 'updates-rollback-offered');

        const [pid, ...others] = appProcesses(made);
        expect(others).toEqual([]);
        await slowDeskCheck(2_500);
        await press(app, 'Roll back to 1.1.0');
        await panelShows(app, '[Rolling back…] (disabled)');
        await shot(app, 'updates-rolling-back');

        await until('the restart', () => existsSync(made.marker) && readFileSync(made.marker, 'utf8'), 20_000);
        expect(readFileSync(made.marker, 'utf8')).toBe(`1.1.0 ${pid}\n`);
        expect(appProcesses(made)).toEqual([]);
        expect(readFileSync(made.appimage)).toEqual(made.original);
        expect(mode(made.appimage)).toBe(0o751);
        expect(readFileSync(join(made.data, 'updates.json'), 'utf8')).toBe('{"previous":null,"skip":"1.2.0"}');
        expect(filesOf(made)).toEqual({ apps: ['Tarnwell.AppImage'], data: ['updates.json'] });
      } finally {
        app.abandon();
        await slowDeskCheck(null);
      }
    });

    it('after the rollback, marks the version left behind and announces nothing', async () => {
      const app = await startProbe(made, server, project);
      try {
        await openUpdates(app);
        const texts = await panelShows(app, 'You rolled back from this version.');
        expect(texts).toEqual([
          'Updates',
          'Tarnwell 1.1.0',
          'Version 1.2.0 is available.',
          expect.stringMatching(/^Released /),
          'You rolled back from this version.',
          NOTES,
          '[Download and install]',
          '[Check again]',
          SIGNATURE_NOTE,
        ]);
        expect(await app.execute<boolean>(`return document.querySelector('.offer.good') === null;`)).toBe(true);
        expect(
          await app.execute<string[]>(`return [...document.querySelectorAll('button')].map((b) => b.textContent.trim());`),
        ).not.toContain('Update 1.2.0 available');
        await shot(app, 'updates-skipped');
      } finally {
        await app.close();
      }
    });
  });
});
