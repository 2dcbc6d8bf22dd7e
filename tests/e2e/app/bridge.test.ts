// The real program under a virtual display, driven through WebKitWebDriver:
// the interface boots inside the app, native commands answer through the
// bridge, and channel messages reach the page in order.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp, type Driver } from './webdriver';

const build = process.env.TARNWELL_BUILD ?? 'build';
const probe = join(build, 'apps/studio/native/tarnwell-studio-probe');
const shots = join(build, 'screenshots');

// Posts one command from inside the page, as the interface's bridge does,
// and answers the status and the text of the reply.
const postCommand = `
  const [name, body, done] = arguments;
  fetch('/ipc/' + name, { method: 'POST', body: new TextEncoder().encode(body) })
    .then(async (r) => done({ status: r.status, text: await r.text() }))
    .catch((e) => done({ status: 0, text: String(e) }));
`;

describe('the app', () => {
  let app: Driver;

  beforeAll(async () => {
    app = await startApp(probe);
    await app.waitFor(`return document.querySelector('#app')?.children.length > 0`);
  });

  afterAll(async () => {
    await app?.close();
  });

  it('boots the interface from its private scheme, inside the app', async () => {
    const where = await app.execute<{ origin: string; bridge: boolean; signIn: boolean }>(`
      return { origin: location.origin, bridge: typeof window.__tarnwell?.deliver === 'function',
               signIn: document.querySelector('[data-panel="setup.sign-in"]') !== null };
    `);
    expect(where.origin).toBe('tarnwell://studio.invalid');
    // The interface loads its bridge at start in the app, and only there.
    expect(where.bridge).toBe(true);
    // With no station in the book the window is the sign-in screen.
    expect(where.signIn).toBe(true);
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'app-start.png'), await app.screenshot());
  });

  it('carries the content security policy as a header of the page', async () => {
    const policy = await app.executeAsync<string>(`
      const done = arguments[0];
      fetch('/').then((r) => done(r.headers.get('content-security-policy')));
    `);
    expect(policy).toContain("default-src 'self'");
    expect(policy).toContain('connect-src');
  });

  it.each([
    ['a command with its answer', 'open_link', '{"url":"mailto:desk@example.org"}', 400, 'only http and https addresses are opened'],
    ['an unknown command', 'no_such_command', '{}', 404, 'unknown command: no_such_command'],
    ['arguments that are not JSON', 'open_link', 'not json', 400, 'the arguments are not JSON'],
    ['arguments of the wrong type', 'open_link', '{"url":5}', 400, 'argument url must be a string'],
  ])('answers %s', async (_what, name, body, status, text) => {
    const answer = await app.executeAsync<{ status: number; text: string }>(postCommand, name, body);
    expect(answer).toEqual({ status, text });
  });

  it('refuses a bridge call that is not a POST', async () => {
    const status = await app.executeAsync<number>(`
      const done = arguments[0];
      fetch('/ipc/open_link').then((r) => done(r.status));
    `);
    expect(status).toBe(405);
  });

  it('delivers channel messages to the page in order, bytes and JSON', async () => {
    const result = await app.executeAsync<{ answer: string; got: [string, string][] }>(`
      const done = arguments[0];
      const got = [];
      const real = window.__tarnwell.deliver;
      window.__tarnwell.deliver = (id, kind, data) => {
        if (id !== 4242) return real(id, kind, data);
        got.push([kind, kind === 'bytes' ? atob(data) : data]);
        return true;
      };
      const body = JSON.stringify({ channel: '__CHANNEL__:4242', count: 300, gap_ms: 0 });
      fetch('/ipc/probe_stream', { method: 'POST', body: new TextEncoder().encode(body) })
        .then((r) => r.text())
        .then((answer) => {
          const wait = () => got.length >= 300 ? done({ answer, got }) : setTimeout(wait, 20);
          wait();
        });
    `);
    expect(result.answer).toBe('300');
    const expected = Array.from({ length: 300 }, (_, n) =>
      n % 2 === 0 ? ['bytes', String(n)] : ['json', `{"n":${n}}`],
    );
    expect(result.got).toEqual(expected);
  });

  it('stops a sender once the page that made its channel has gone', async () => {
    // A slow stream is started, then the page reloads under it; the sender
    // must learn of it and stop well before its last message.
    await app.execute(`
      const body = JSON.stringify({ channel: '__CHANNEL__:77', count: 1000, gap_ms: 10 });
      fetch('/ipc/probe_stream', { method: 'POST', body: new TextEncoder().encode(body) });
      setTimeout(() => location.reload(), 200);
    `);
    await new Promise((r) => setTimeout(r, 400));
    await app.waitFor(`return document.querySelector('#app')?.children.length > 0`);
    // Nothing of the old stream reaches the new page's channel of the same number.
    const strays = await app.executeAsync<number>(`
      const done = arguments[0];
      let strays = 0;
      const real = window.__tarnwell.deliver;
      window.__tarnwell.deliver = (id, kind, data) => (id === 77 ? (++strays, true) : real(id, kind, data));
      setTimeout(() => done(strays), 500);
    `);
    expect(strays).toBe(0);
  });
});
