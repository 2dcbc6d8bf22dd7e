import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import type { Station } from './station.ts';
import { testStation } from './testing.ts';

let station: Station | null = null;

afterEach(async () => {
  await station?.close();
  station = null;
});

function builtInterface(): string {
  const parent = mkdtempSync(join(tmpdir(), 'station-sim-ui-'));
  const dir = join(parent, 'dist');
  mkdirSync(join(dir, 'assets'), { recursive: true });
  writeFileSync(join(dir, 'index.html'), '<!doctype html><div id="app"></div>');
  writeFileSync(join(dir, 'assets', 'app.js'), 'export {};');
  writeFileSync(join(dir, 'assets', 'style.css'), 'body {}');
  writeFileSync(join(dir, 'assets', 'icon.svg'), '<svg/>');
  // A file beside the folder, which must never be served through it.
  writeFileSync(join(parent, 'station-sim-secret.txt'), 'not for the page');
  return dir;
}

// fetch tidies ".." out of a URL, so a path that tries to climb out of the
// folder is sent as it is over plain HTTP.
function rawGet(port: number, path: string): Promise<{ status: number; body: string }> {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, method: 'GET' }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (c: string) => (body += c));
      res.on('end', () => done({ status: res.statusCode ?? 0, body }));
    });
    req.on('error', fail);
    req.end();
  });
}

describe('the built interface', () => {
  it.each([
    ['/', 'text/html; charset=utf-8', '<!doctype html><div id="app"></div>'],
    ['/?token=tsi_abc&panel=all', 'text/html; charset=utf-8', '<!doctype html><div id="app"></div>'],
    ['/index.html', 'text/html; charset=utf-8', '<!doctype html><div id="app"></div>'],
    ['/assets/app.js', 'text/javascript; charset=utf-8', 'export {};'],
    ['/assets/style.css', 'text/css; charset=utf-8', 'body {}'],
    ['/assets/icon.svg', 'image/svg+xml', '<svg/>'],
  ])('serves %s as %s', async (path, type, body) => {
    station = await testStation({ uiDir: builtInterface() });
    const res = await fetch(station.url + path);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe(type);
    expect(await res.text()).toBe(body);
  });

  it.each(['/assets/missing.js', '/../station-sim-secret.txt', '/assets/%2e%2e/%2e%2e/station-sim-secret.txt', '/assets/'])(
    'answers 404 for %s',
    async (path) => {
      station = await testStation({ uiDir: builtInterface() });
      const res = await rawGet(station.port, path);
      expect(res.status).toBe(404);
      expect(res.body).not.toContain('not for the page');
    },
  );

  it('says in a sentence that the interface is not built when its folder is absent', async () => {
    station = await testStation({ uiDir: join(tmpdir(), 'station-sim-no-such-folder') });
    const res = await fetch(station.url + '/');
    expect(res.status).toBe(404);
    expect(res.headers.get('content-type')).toMatch(/^text\/plain/);
    expect((await res.text()).trim()).toMatch(/^The studio interface is not built here yet\. .+\.$/);
  });

  it('keeps the test-only endpoints out of the API, the only paths the app’s relay passes', async () => {
    station = await testStation({ uiDir: builtInterface() });
    expect(await (await fetch(station.url + '/_sim/outbox')).json()).toEqual({ emails: [] });
    const underApi = await fetch(station.url + '/api/_sim/outbox', { headers: { Authorization: 'Bearer TEST-STATION-KEY' } });
    expect(underApi.status).toBe(404);
    expect(await underApi.text()).not.toContain('emails');
  });
});
