// Drives tarnwell-invoke, the command registry without a window, one JSON
// line in and out, as a script or test would.

import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';

export type Line = { ok?: unknown; error?: string; channel?: number; bytes?: string; json?: string; title?: string };

export class Invoke {
  readonly lines: Line[] = [];
  private child: ChildProcess;
  private waiters: (() => void)[] = [];

  constructor(binary: string, env: Record<string, string>) {
    this.child = spawn(binary, [], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
    createInterface({ input: this.child.stdout! }).on('line', (text) => {
      this.lines.push(JSON.parse(text));
      for (const wake of this.waiters.splice(0)) wake();
    });
  }

  send(line: object): void {
    this.child.stdin!.write(JSON.stringify(line) + '\n');
  }

  // Calls a command and answers its {"ok"} or {"error"} line.
  async call(command: string, args: object = {}): Promise<Line> {
    const answered = this.answers().length;
    this.send({ command, args });
    return this.until(() => this.answers()[answered]);
  }

  // A relayed request, with its channel; answers the head line.
  async fetch(headers: Record<string, string>, body?: string): Promise<Line> {
    const answered = this.answers().length;
    this.send({ command: 'station_fetch', headers, body: Buffer.from(body ?? '').toString('base64') });
    return this.until(() => this.answers()[answered]);
  }

  // Every message of a channel once its closing message has come.
  async closed(channel: number): Promise<Line[]> {
    return this.until(() => {
      const messages = this.lines.filter((l) => l.channel === channel);
      return messages.some((m) => m.json !== undefined) ? messages : undefined;
    });
  }

  answers(): Line[] {
    return this.lines.filter((l) => 'ok' in l || 'error' in l);
  }

  async end(): Promise<number> {
    this.child.stdin!.end();
    return new Promise((r) => this.child.once('exit', (code) => r(code ?? -1)));
  }

  private async until<T>(found: () => T | undefined, ms = 15_000): Promise<T> {
    const limit = Date.now() + ms;
    for (;;) {
      const value = found();
      if (value !== undefined) return value;
      if (Date.now() > limit) throw new Error('tarnwell-invoke said nothing more: ' + JSON.stringify(this.lines));
      await new Promise<void>((r) => {
        this.waiters.push(r);
        setTimeout(r, 200);
      });
    }
  }
}
