// Starts the simulated station for an end-to-end test and stops it after.

import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';

export interface SimStation {
  url: string;
  key: string;
  // Calls one of the station's test-only endpoints.
  sim(path: string, body?: unknown, method?: string): Promise<any>;
  stop(): Promise<void>;
}

export async function startStation(args: string[] = ['--seed', 'demo']): Promise<SimStation> {
  const child: ChildProcess = spawn(
    process.execPath,
    ['--import', 'tsx', 'apps/station-sim/src/main.ts', '--port', '0', ...args],
    { stdio: ['pipe', 'pipe', 'inherit'] },
  );
  const lines = createInterface({ input: child.stdout! })[Symbol.asyncIterator]();
  const first = (await lines.next()).value as string;
  const second = (await lines.next()).value as string;
  const url = first.replace(/^listening on /, '');
  const key = second.replace(/^key /, '');
  // Keep reading so the station never blocks on a full pipe.
  void (async () => {
    for await (const _ of { [Symbol.asyncIterator]: () => lines }) {
      // The station's other lines are of no interest here.
    }
  })();
  return {
    url,
    key,
    async sim(path, body, method = body === undefined ? 'GET' : 'POST') {
      const answer = await fetch(url + path, {
        method,
        headers: body === undefined ? undefined : { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await answer.text();
      return text ? JSON.parse(text) : null;
    },
    async stop() {
      child.kill('SIGTERM');
      await new Promise((r) => child.once('exit', r));
    },
  };
}
