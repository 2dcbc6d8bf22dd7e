// The native core, through tarnwell-invoke, against what a hostile station,
// page or hand may hand it: answers and arguments nested too deep, a token
// or a method that would put header lines of its own on the wire, ids that
// reach out of the keys folder, and files in the book folder that are not
// files. Each run is a process of its own with a time limit, so a crash or
// a wait for ever shows as such.

import { afterEach, describe, expect, it } from 'vitest';
import { execFile, execFileSync } from 'node:child_process';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Line } from '../support/invoke';

const build = process.env.TARNWELL_BUILD ?? 'build';
const binary = join(build, 'apps/studio/native/tarnwell-invoke');

let home = '';
let station: Server | undefined;

afterEach(async () => {
  await new Promise<void>((done) => (station ? station.close(() => done()) : done()));
  station = undefined;
  rmSync(home, { recursive: true, force: true });
});

// A home of its own, where no desktop secret store answers, so keys go to key files.
function fresh() {
  home = mkdtempSync(join(tmpdir(), 'tarnwell-hostile-test-'));
  const book = join(home, 'config', 'org.tarnwell.studio');
  mkdirSync(book, { recursive: true });
  return book;
}

type Run = { code: number | null; signal: string | null; lines: Line[] };

// Feeds the lines to one tarnwell-invoke and answers how it ended and what it said.
function run(lines: (object | string)[]): Promise<Run> {
  return new Promise((resolve) => {
    const child = execFile(
      binary,
      [],
      {
        env: {
          ...process.env,
          XDG_CONFIG_HOME: join(home, 'config'),
          XDG_DATA_HOME: join(home, 'data'),
          DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
        },
        timeout: 10_000,
        maxBuffer: 64 << 20,
      },
      (_error, stdout) =>
        resolve({
          code: child.exitCode,
          signal: child.signalCode,
          lines: stdout
            .split('\n')
            .filter((l) => l !== '')
            .map((l) => JSON.parse(l)),
        }),
    );
    child.stdin!.end(lines.map((l) => (typeof l === 'string' ? l : JSON.stringify(l))).join('\n') + '\n');
  });
}

const answers = (r: Run) => r.lines.filter((l) => 'ok' in l || 'error' in l);

// A station that gives every request the same answer and remembers what it was sent.
async function hostileStation(status: number, body: string): Promise<{ url: string; seen: string[] }> {
  const seen: string[] = [];
  station = createServer((request: IncomingMessage, response) => {
    seen.push(`${request.method} ${request.url}\n${JSON.stringify(request.headers)}`);
    request.resume();
    response.writeHead(status, { 'content-type': 'application/json' }).end(body);
  });
  await new Promise<void>((ready) => station!.listen(0, '127.0.0.1', ready));
  const address = station.address() as { port: number };
  return { url: `http://127.0.0.1:${address.port}`, seen };
}

const relay = (id: string, method = 'GET') => ({
  'x-station-id': id,
  'x-station-method': method,
  'x-station-path': '/api/v1/studio',
  'x-station-channel': '__CHANNEL__:1',
});

describe('the native core against hostile input', () => {
  it('refuses arguments nested 100,000 deep and goes on answering', async () => {
    fresh();
    const deep = '['.repeat(100_000) + ']'.repeat(100_000);
    const ran = await run([`{"command":"stations_list","args":{"a":${deep}}}`, { command: 'stations_list', args: {} }]);
    expect(ran.signal).toBeNull();
    expect(ran.code).toBe(0);
    const [refused, listed] = answers(ran);
    expect(refused.error?.startsWith('not a call: ')).toBe(true);
    expect(listed).toEqual({ ok: { app_version: '1.1.0', current: null, stations: [] } });
  });

  it('keeps nothing of a sign-in answer nested 50,000 deep', async () => {
    fresh();
    const deep = '['.repeat(50_000) + ']'.repeat(50_000);
    const { url } = await hostileStation(201, `{"token":"tsi_abc","account":${deep}}`);
    const ran = await run([
      { command: 'station_sign_in', args: { url, username: 'maya', password: 'pw' } },
      { command: 'stations_list', args: {} },
    ]);
    expect(ran.signal).toBeNull();
    expect(answers(ran)).toEqual([
      { error: "The station's answer was not understood." },
      { ok: { app_version: '1.1.0', current: null, stations: [] } },
    ]);
  });

  it('puts no header line of a key, a token or a method on the wire', async () => {
    fresh();
    const { url, seen } = await hostileStation(201, '{"token":"tsi_abc\\r\\nX-Evil: 1"}');
    const ran = await run([
      { command: 'station_sign_in', args: { url, username: 'maya', password: 'pw' } },
      { command: 'station_save', args: { url, key: 'tw_key\r\nX-Evil: 1' } },
      { command: 'station_save', args: { url, key: 'tw_key' } },
      { command: 'station_fetch', headers: relay('s1', 'GET\r\nX-Evil: 1'), body: '' },
    ]);
    expect(answers(ran)).toEqual([
      { error: "The station's answer was not understood." },
      { error: 'The key has a character that cannot be sent.' },
      { ok: { id: 's1', url, kept: 'file', current: true } },
      { error: 'not a method: GET\r\nX-EVIL: 1' },
    ]);
    // Only the sign-in itself reached the station.
    expect(seen).toHaveLength(1);
    expect(seen.join('\n')).not.toContain('x-evil');
  });

  it('reads a station whose id reaches out of the keys folder as signed out, and leaves that file alone', async () => {
    const book = fresh();
    const { url, seen } = await hostileStation(200, '{}');
    mkdirSync(join(home, 'server'));
    writeFileSync(join(home, 'server', 'secret.key'), 'outside');
    mkdirSync(join(book, 'keys'));
    const id = '../../../server/secret';
    writeFileSync(
      join(book, 'stations.json'),
      JSON.stringify({ next: 2, current: id, stations: [{ id, url, kept: 'file' }] }),
    );
    const ran = await run([
      { command: 'station_info', args: {} },
      { command: 'station_fetch', headers: relay(id), body: '' },
      { command: 'stations_sign_out', args: { id } },
    ]);
    const [info, fetched, signedOut] = answers(ran);
    expect(info).toEqual({ ok: null });
    expect(fetched).toEqual({ error: 'no station is set up' });
    expect(signedOut.ok).toMatchObject({ current: id });
    expect(seen).toEqual([]);
    expect(readFileSync(join(home, 'server', 'secret.key'), 'utf8')).toBe('outside');
  });

  it('answers the book commands while the book is a FIFO', async () => {
    const book = fresh();
    execFileSync('mkfifo', [join(book, 'stations.json')]);
    const ran = await run([
      { command: 'stations_list', args: {} },
      { command: 'station_save', args: { url: 'http://127.0.0.1:9', key: 'tw_key' } },
      { command: 'stations_list', args: {} },
    ]);
    expect(ran.signal).toBeNull();
    const [empty, saved, listed] = answers(ran);
    expect(empty).toEqual({ ok: { app_version: '1.1.0', current: null, stations: [] } });
    expect(saved).toEqual({ ok: { id: 's1', url: 'http://127.0.0.1:9', kept: 'file', current: true } });
    expect(listed.ok).toMatchObject({ current: 's1' });
    expect(statSync(join(book, 'stations.json')).isFile()).toBe(true);
  });

  it('neither follows nor changes a keys folder that is a link', async () => {
    const book = fresh();
    const elsewhere = join(home, 'elsewhere');
    mkdirSync(elsewhere);
    chmodSync(elsewhere, 0o755);
    symlinkSync(elsewhere, join(book, 'keys'));
    const ran = await run([{ command: 'station_save', args: { url: 'http://127.0.0.1:9', key: 'tw_key' } }]);
    expect(answers(ran)[0].error).toBeDefined();
    expect(readdirSync(elsewhere)).toEqual([]);
    expect(statSync(elsewhere).mode & 0o777).toBe(0o755);
  });
});
