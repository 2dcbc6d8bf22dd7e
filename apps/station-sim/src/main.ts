import { fstatSync } from 'node:fs';
import { parseArgs, usage } from './options.ts';
import { demoPassword } from './seed.ts';
import { startStation } from './station.ts';

// Start-up of the simulated station. The first line on stdout is always the
// address, so that whoever started it can read the port; the second is the
// station key.
async function main(): Promise<void> {
  const parsed = parseArgs(process.argv.slice(2));
  if (typeof parsed === 'string') {
    process.stderr.write(`${parsed}\n${usage}\n`);
    process.exit(2);
  }
  if (parsed.help) {
    process.stdout.write(`${usage}\n`);
    return;
  }
  const station = await startStation(parsed.options);
  if (typeof station === 'string') {
    process.stderr.write(`${station}\n`);
    process.exit(1);
  }
  const lines = [`listening on ${station.url}`, `key ${parsed.options.key}`];
  for (const a of station.world.accounts.accounts) {
    if (a.disabled_ms === null) lines.push(`staff ${a.username} (${a.role}) password ${demoPassword(a.username)}`);
  }
  process.stdout.write(lines.join('\n') + '\n');

  let stopping = false;
  const stop = (): void => {
    if (stopping) return;
    stopping = true;
    // A client that keeps its connection open must not keep the station
    // alive: after a second it goes whatever is still open.
    setTimeout(() => process.exit(0), 1000).unref();
    void station.close().then(() => process.exit(0));
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.on('SIGHUP', stop);

  // A station left behind by a test runner that died would hold its port and
  // confuse the next run, so it goes when its parent goes: the parent's id
  // changes when this process is handed to another, and a pipe on stdin ends.
  const parent = process.ppid;
  setInterval(() => {
    if (process.ppid !== parent) stop();
  }, 500).unref();
  if (stdinIsPipe()) {
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
  }
}

// A parent that starts the station from a shell gives it a pipe; one that
// starts it from Node gives it a socket. A terminal or /dev/null is neither and
// never ends, so it is not watched.
function stdinIsPipe(): boolean {
  try {
    const info = fstatSync(0);
    return info.isFIFO() || info.isSocket();
  } catch {
    return false;
  }
}

void main();
