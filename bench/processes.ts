// What the benchmarks read of running processes: a process's descendants and
// each one's proportional share of memory (PSS).

import { readdirSync, readFileSync } from 'node:fs';

export function descendants(pid: number): number[] {
  const all: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === pid) all.push(Number(entry));
    } catch {
      // The process ended while the list was read.
    }
  }
  return all.flatMap((child) => [child, ...descendants(child)]);
}

// A process that is gone counts as nothing.
export function pssKiB(pid: number): number {
  try {
    return Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}
