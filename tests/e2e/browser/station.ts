// A simulated station for one test file, on a free port, serving the built
// interface. Its clock is held at a weekday morning, when the demo's morning
// show is on air at the Full step, so that every run sees the same studio.

import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';
import { resolve } from 'node:path';

export interface Station {
  url: string;
  key: string;
  /** Calls one of the station's test-only endpoints and answers its JSON. */
  sim: (method: string, path: string, body?: unknown) => Promise<unknown>;
  /** Signs a member of staff in and answers their sign-in token. */
  signIn: (username: string) => Promise<string>;
  stop: () => Promise<void>;
}

const MORNING_SHOW = '2026-03-04T10:00:00Z';

export async function startStation(): Promise<Station> {
  const child: ChildProcess = spawn(
    resolve('node_modules/.bin/tsx'),
    ['apps/station-sim/src/main.ts', '--port', '0', '--seed', 'demo', '--clock', MORNING_SHOW, '--ui', 'apps/studio/ui/dist'],
    { stdio: ['pipe', 'pipe', 'inherit'] },
  );
  const lines = createInterface({ input: child.stdout! })[Symbol.asyncIterator]();
  const first = (await lines.next()).value as string | undefined;
  const second = (await lines.next()).value as string | undefined;
  const url = /^listening on (\S+)$/.exec(first ?? '')?.[1];
  const key = /^key (\S+)$/.exec(second ?? '')?.[1];
  if (!url || !key) {
    child.kill();
    throw new Error(`the simulated station did not start: ${first ?? ''} ${second ?? ''}`);
  }
  // The rest of its output is not needed, but must be read so it never blocks.
  child.stdout!.resume();

  const sim = async (method: string, path: string, body?: unknown): Promise<unknown> => {
    const answer = await fetch(url + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    const text = await answer.text();
    return text === '' ? null : JSON.parse(text);
  };

  const signIn = async (username: string): Promise<string> => {
    const answer = await fetch(`${url}/api/v1/sessions`, {
      method: 'POST',
      headers: { Authorization: 'Bearer sign-in', 'Content-Type': 'application/json' },
      body: JSON.stringify({ password: `${username}-demo-password`, username }),
    });
    const { token } = (await answer.json()) as { token: string };
    return token;
  };

  const stop = (): Promise<void> =>
    new Promise((done) => {
      if (child.exitCode !== null) return done();
      child.once('exit', () => done());
      // The station stops when the pipe on its stdin ends.
      child.stdin!.end();
    });

  return { url, key, sim, signIn, stop };
}
