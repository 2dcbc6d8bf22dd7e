// The benchmarks' one way to read a figure from a run's samples.

/** The value below which p percent of the samples fall: the nearest sample, never one made up between two. */
export function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;
}
