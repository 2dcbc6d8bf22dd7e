// Start-up benchmark: the time from starting the program to the first frame
// drawn with the interface mounted, and the memory of all its processes at
// that moment (summed PSS), for the app and for a bare WebKitGTK page shown
// the same way. Runs alternate between the two so that both see the same
// machine; the report gives medians and the app's ratio to the baseline.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { descendants, pssKiB } from './processes';

const build = resolve(process.argv[2] ?? 'build');
const runs = Number(process.env.BENCH_RUNS ?? 7);
const script = resolve('bench/paint-report.js');

interface Sample {
  ms: number;
  pssKiB: number;
}

async function measure(program: string, env: Record<string, string>): Promise<Sample> {
  const started = process.hrtime.bigint();
  const child = spawn(program, [], { env: { ...process.env, ...env, TARNWELL_PROBE_SCRIPT: script } });
  const ms = await new Promise<number>((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`${program} drew nothing in 30 s`)), 30_000);
    child.stdout.on('data', (data: Buffer) => {
      if (data.toString().includes('painted')) {
        clearTimeout(timer);
        done(Number(process.hrtime.bigint() - started) / 1e6);
      }
    });
  });
  // Give the processes a moment to settle after the first frame.
  await new Promise((r) => setTimeout(r, 1000));
  const tree = [child.pid!, ...descendants(child.pid!)];
  const pss = tree.reduce((sum, pid) => sum + pssKiB(pid), 0);
  for (const pid of tree.reverse()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }
  await new Promise((r) => setTimeout(r, 300));
  return { ms, pssKiB: pss };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const home = mkdtempSync(join(tmpdir(), 'tarnwell-bench-'));
const env = { XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data') };
const app: Sample[] = [];
const bare: Sample[] = [];
// One run of each first, not counted: it fills the file system's caches.
await measure(join(build, 'bench/bench_bare_page'), env);
await measure(join(build, 'apps/studio/native/tarnwell-studio-probe'), env);
for (let i = 0; i < runs; i++) {
  bare.push(await measure(join(build, 'bench/bench_bare_page'), env));
  app.push(await measure(join(build, 'apps/studio/native/tarnwell-studio-probe'), env));
}
rmSync(home, { recursive: true, force: true });

const row = (name: string, samples: Sample[]) => {
  const ms = median(samples.map((s) => s.ms));
  const mib = median(samples.map((s) => s.pssKiB)) / 1024;
  console.log(`${name.padEnd(12)} first paint ${ms.toFixed(0).padStart(5)} ms   PSS ${mib.toFixed(1).padStart(6)} MiB`);
  return { ms, mib };
};
console.log(`start-up, median of ${runs} runs`);
const base = row('bare page', bare);
const ours = row('studio app', app);
console.log(`ratio        first paint ${(ours.ms / base.ms).toFixed(2)}   PSS ${(ours.mib / base.mib).toFixed(2)}`);
