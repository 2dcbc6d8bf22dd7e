// A small W3C WebDriver client for driving the real app through
// WebKitWebDriver: start a session on the program, run scripts in its page,
// take screenshots, end the session.

import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';

export interface Driver {
  execute<T>(script: string, ...args: unknown[]): Promise<T>;
  executeAsync<T>(script: string, ...args: unknown[]): Promise<T>;
  waitFor<T>(script: string, timeoutMs?: number): Promise<T>;
  screenshot(): Promise<Buffer>;
  // Sets the size of the window's outer frame, as a person dragging its
  // corner would; the page sees the size it is left with.
  resize(width: number, height: number): Promise<void>;
  // Presses each key in turn through the real keyboard path, to the element
  // that has the focus. Keys are WebDriver key values; a list is a chord,
  // its keys held down together and let go in the reverse order.
  press(...keys: (string | string[])[]): Promise<void>;
  // Holds a key down, and lets it go, as two separate actions: the key stays
  // down between the two calls, as a held talk key does.
  keyDown(key: string): Promise<void>;
  keyUp(key: string): Promise<void>;
  close(): Promise<void>;
  // Ends the driver without ending the session, for a program that has
  // already replaced itself (an update's restart): the driver would
  // otherwise wait long for a browser that is gone.
  abandon(): void;
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function call(base: string, method: string, path: string, body?: unknown): Promise<any> {
  const answer = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const data = (await answer.json()) as { value: any };
  if (!answer.ok) {
    throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(data.value)}`);
  }
  return data.value;
}

async function waitForDriver(base: string): Promise<void> {
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(base + '/status');
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  throw new Error('WebKitWebDriver did not start');
}

// Starts WebKitWebDriver and a session on the given program. The display
// and session bus come from the environment (see scripts/with-display).
export async function startApp(binary: string, args: string[] = [], env: Record<string, string> = {}): Promise<Driver> {
  const port = await freePort();
  const driver: ChildProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, ...env },
  });
  const base = `http://127.0.0.1:${port}`;
  await waitForDriver(base);
  let sessionId: string;
  try {
    const session = await call(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    sessionId = session.sessionId;
  } catch (error) {
    driver.kill();
    throw error;
  }
  const at = `/session/${sessionId}`;
  const self: Driver = {
    execute: (script, ...args) => call(base, 'POST', `${at}/execute/sync`, { script, args }),
    executeAsync: (script, ...args) => call(base, 'POST', `${at}/execute/async`, { script, args }),
    async waitFor(script, timeoutMs = 10_000) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        const value = await self.execute<any>(script);
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    async screenshot() {
      return Buffer.from(await call(base, 'GET', `${at}/screenshot`), 'base64');
    },
    async resize(width, height) {
      await call(base, 'POST', `${at}/window/rect`, { width, height });
    },
    async press(...keys) {
      const actions = keys.flatMap((key) => {
        const chord = typeof key === 'string' ? [key] : key;
        return [
          ...chord.map((value) => ({ type: 'keyDown', value })),
          ...[...chord].reverse().map((value) => ({ type: 'keyUp', value })),
        ];
      });
      await call(base, 'POST', `${at}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions }] });
    },
    async keyDown(value) {
      await call(base, 'POST', `${at}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value }] }] });
    },
    async keyUp(value) {
      await call(base, 'POST', `${at}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyUp', value }] }] });
    },
    async close() {
      try {
        await call(base, 'DELETE', at);
      } finally {
        driver.kill();
      }
    },
    abandon() {
      driver.kill();
    },
  };
  return self;
}
