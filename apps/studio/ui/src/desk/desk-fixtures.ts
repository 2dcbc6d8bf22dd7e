// Small studio snapshots for the desk's tests: one per state of the air
// that the desk has to tell apart. Each builds a fresh object, so a test
// may change its copy freely.

import { caller, NOW } from '../core/caller-fixture';
import type { StepRecord } from '../core/snapshot';
import type { DeskSnapshot, DeskSource } from './desk-view';

export { caller, NOW };

export function source(fields: Partial<DeskSource> & Pick<DeskSource, 'identity' | 'slot'>): DeskSource {
  return {
    name: fields.identity,
    role: 'guest',
    on_air: false,
    mute: false,
    cue: false,
    present: true,
    linked: true,
    lufs: null,
    lufs_peak: null,
    ...fields,
  };
}

export function stepRecord(step: string, fields: Partial<StepRecord> = {}): StepRecord {
  return {
    step,
    show: { name: 'Morning Tide', slug: 'morning-tide' },
    on_air: true,
    may_change: true,
    next: null,
    ...fields,
  };
}

export const maya = (fields: Partial<DeskSource> = {}): DeskSource =>
  source({ identity: 'presenter-maya', name: 'Maya Okafor', role: 'presenter', slot: 1, on_air: true, ...fields });

export const tom = (fields: Partial<DeskSource> = {}): DeskSource =>
  source({ identity: 'guest-tom', name: 'Tom Reyes', role: 'guest', slot: 2, ...fields });

/** Maya presents Morning Tide at Full: the desk answers, playout is up, she is on air. */
export function onAir(fields: Partial<DeskSnapshot> = {}): DeskSnapshot {
  return {
    now_ms: NOW,
    station: 'Kestrel Radio',
    mode: 'live',
    default_fallback: false,
    desk: {
      reachable: true,
      error: null,
      playout: { connected: true, for_ms: 3_725_000 },
      delay: { target_ms: 15_000, delay_ms: 15_000, rebuilding: false, dumps: 0, dumped_at_ms: null },
      picture: null,
    },
    sources: [maya(), tom()],
    callers: [],
    seats: { presenter: 'presenter-maya', screener: null, presenter_name: 'Maya Okafor', screener_name: null },
    show: { title: 'Morning Tide' },
    step: stepRecord('full'),
    notices: [],
    audience: { listeners: 1234, error: null, by_mount: [], edges: false },
    listener_delay: { ms: 18_400, basis: 'measured', desk_ms: 15_000, process_ms: 1_200, rest_ms: 2_200 },
    ...fields,
  };
}

/** Nobody open: playout holds the air. */
export function standby(): DeskSnapshot {
  return onAir({ sources: [maya({ on_air: false }), tom()] });
}

/** Automation holds the air while Maya is open to the room. */
export function auto(): DeskSnapshot {
  return onAir({ mode: 'auto' });
}

/** Playout has dropped its link to the desk; the room is alive. */
export function playoutDown(forMs: number | null = 42_000): DeskSnapshot {
  const view = onAir();
  return { ...view, desk: { ...view.desk!, playout: { connected: false, for_ms: forMs } } };
}

/** The control plane cannot reach the desk. */
export function deskDown(error: string | null = 'the desk did not answer the control plane'): DeskSnapshot {
  const view = onAir();
  return { ...view, desk: { ...view.desk!, reachable: false, error } };
}
