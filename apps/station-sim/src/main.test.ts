import { readFileSync } from 'node:fs';
import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { demoKey } from './options.ts';

// These tests start the station as its own process, the way the app's tests
// and the demo do, to see its first lines and how it stops.
const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
const main = fileURLToPath(new URL('./main.ts', import.meta.url));
const args = ['--import', 'tsx', main, '--port', '0', '--seed', 'empty', '--clock', '2026-12-16T10:00:00Z'];

let started: ChildProcess[] = [];
let pids: number[] = [];

afterEach(() => {
  for (const child of started) if (child.exitCode === null) child.kill('SIGKILL');
  for (const pid of pids) if (alive(pid)) process.kill(pid, 'SIGKILL');
  started = [];
  pids = [];
});

// A process that has exited but not been reaped yet (its new parent may be
// slow to, or never) counts as gone: it no longer runs or holds its port.
function alive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

function lines(child: ChildProcess): AsyncIterator<string> {
  return createInterface({ input: child.stdout! })[Symbol.asyncIterator]();
}

async function nextLine(it: AsyncIterator<string>): Promise<string> {
  const { value, done } = await it.next();
  if (done) throw new Error('the station printed nothing more');
  return value;
}

function exited(child: ChildProcess): Promise<number | null> {
  return new Promise((done) => {
    if (child.exitCode !== null) done(child.exitCode);
    else child.once('exit', (code) => done(code));
  });
}

async function gone(pid: number, ms: number): Promise<boolean> {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (!alive(pid)) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return !alive(pid);
}

describe('the station as a process', () => {
  it('prints its address first and its key second, answers there, and stops on SIGTERM', async () => {
    const child = spawn(process.execPath, args, { cwd: repoRoot, stdio: ['ignore', 'pipe', 'inherit'] });
    started.push(child);
    const out = lines(child);
    const first = await nextLine(out);
    expect(first).toMatch(/^listening on http:\/\/127\.0\.0\.1:\d+$/);
    expect(await nextLine(out)).toBe(`key ${demoKey}`);

    const health = await fetch(`${first.slice('listening on '.length)}/health`);
    expect(await health.json()).toMatchObject({ version: '1.1.0' });

    child.kill('SIGTERM');
    expect(await exited(child)).toBe(0);
  });

  it('stops when the pipe on its stdin ends', async () => {
    const child = spawn(process.execPath, args, { cwd: repoRoot, stdio: ['pipe', 'pipe', 'inherit'] });
    started.push(child);
    await nextLine(lines(child));
    child.stdin!.end();
    expect(await exited(child)).toBe(0);
  });

  // Starting a station is slow on a loaded machine (the whole test suite runs
  // beside it in CI), so this one waits longer and may try again.
  it('stops when its parent dies', { retry: 2, timeout: 40_000 }, async () => {
    const quoted = [process.execPath, ...args].map((a) => `'${a}'`).join(' ');
    const parent = spawn('sh', ['-c', `${quoted} < /dev/null & echo $!; wait`], { cwd: repoRoot, stdio: ['ignore', 'pipe', 'inherit'] });
    started.push(parent);
    const out = lines(parent);
    const pid = Number(await nextLine(out));
    pids.push(pid);
    expect(await nextLine(out)).toMatch(/^listening on /);
    parent.kill('SIGKILL');
    expect(await gone(pid, 10_000)).toBe(true);
  });
});
