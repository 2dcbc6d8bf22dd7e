// A stop in the real app holds at once: what was queued for the page when
// the stop came is dropped, so the stop answers promptly, only the few
// messages already on their way reach the page before its answer, and none
// after it. The station sends a body far larger than the page can take in
// the time, so that plenty would be queued.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startApp, type Driver } from './webdriver';
import { Invoke } from '../support/invoke';

const build = resolve(process.env.TARNWELL_BUILD ?? 'build');
const native = join(build, 'apps/studio/native');
const KEY = 'STOP-TEST-KEY';
const BODY_BYTES = 512 * 2 ** 20;

describe('a stop in the app', () => {
  let server: Server;
  let app: Driver;
  let home: string;
  let stationId: string;

  beforeAll(async () => {
    // Only the long body answers; every other request of the app (its studio
    // and event stream) is refused, which the page lives with.
    const block = Buffer.alloc(1 << 20, 'q');
    server = createServer((req, res) => {
      if (req.url !== '/api/v1/recordings/long') {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': String(BODY_BYTES) });
      let left = BODY_BYTES;
      const more = () => {
        while (left > 0) {
          left -= block.length;
          if (!res.write(block)) return void res.once('drain', more);
        }
        res.end();
      };
      more();
    });
    server.listen(0, '127.0.0.1');
    await new Promise((ready) => server.once('listening', ready));
    const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

    home = mkdtempSync(join(tmpdir(), 'tarnwell-app-stop-'));
    const env = {
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
    };
    const book = new Invoke(join(native, 'tarnwell-invoke'), env);
    const saved = await book.call('station_save', { url, key: KEY });
    stationId = (saved.ok as { id: string }).id;
    expect(await book.end()).toBe(0);
    app = await startApp(join(native, 'tarnwell-studio'), [], env);
  });

  afterAll(async () => {
    await app?.close();
    server?.close();
    rmSync(home, { recursive: true, force: true });
  });

  it('sends nothing more of a request once its stop has answered', async () => {
    await app.waitFor(`return window.__tarnwell && typeof window.__tarnwell.deliver === 'function';`, 20_000);
    const seen = await app.executeAsync<{ before: number; during: number; after: number; ms: number; error?: string }>(
      `const [stationId, done] = arguments;
       const hook = window.__tarnwell;
       const platformDeliver = hook.deliver;
       const channel = 2000000001;
       let messages = 0;
       let stopped = false;
       let after = 0;
       const stop = async (id) => {
         const answer = await fetch('/ipc/station_stop', {
           method: 'POST',
           headers: { 'content-type': 'application/json' },
           body: new TextEncoder().encode(JSON.stringify({ id })),
         });
         if (answer.status !== 200) throw new Error(await answer.text());
         stopped = true;
       };
       hook.deliver = (id, kind, data) => {
         if (Number(id) !== channel) return platformDeliver(id, kind, data);
         messages++;
         if (stopped) after++;
         return true;
       };
       (async () => {
         const answer = await fetch('/ipc/station_fetch', {
           method: 'POST',
           headers: {
             'x-station-id': stationId,
             'x-station-path': '/api/v1/recordings/long',
             'x-station-channel': '__CHANNEL__:' + channel,
           },
           body: new Uint8Array(0),
         });
         if (answer.status !== 200) throw new Error(await answer.text());
         const head = await answer.json();
         // Let the body run for a moment, so that much is on its way.
         await new Promise((r) => setTimeout(r, 300));
         const before = messages;
         const started = performance.now();
         // A stop that waits behind the queue would not answer for a long
         // while: ten seconds is plenty to tell.
         await Promise.race([stop(head.id), new Promise((r) => setTimeout(r, 10000))]);
         const ms = performance.now() - started;
         const during = messages - before;
         await new Promise((r) => setTimeout(r, 1500));
         return { before, during, after, ms };
       })().then(done, (error) => done({ before: 0, during: 0, after: 0, ms: 0, error: String(error) }));`,
      stationId,
    );
    expect(seen.error).toBeUndefined();
    expect(seen.before).toBeGreaterThan(0);
    // Only the few calls already on their way, and a few that start while
    // the stop travels to the program, may come before its answer.
    expect(seen.during).toBeLessThanOrEqual(16);
    expect(seen.ms).toBeLessThan(2000);
    expect(seen.after).toBe(0);
  });
});
