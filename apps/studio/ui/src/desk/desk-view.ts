// The parts of the studio snapshot the desk reads, typed as the station sends
// them. The shared snapshot type names only what the frame needs; the desk
// needs the desk record, the strips' live state, the callers, the seats, the
// audience and the listeners' delay as well.

import type { ListenerDelay, QueueCaller, Seats, Snapshot, Source } from '../core/snapshot';

export type { ListenerDelay, QueueCaller, Seats };
export { firstName, possessive } from '../core/names';

export interface Playout {
  connected: boolean;
  /** How long it has been connected, or since it was lost; null when it never connected. */
  for_ms: number | null;
}

export interface Delay {
  /** The configured profanity delay; 0 when the delay is off. */
  target_ms: number;
  /** Audio held now. */
  delay_ms: number;
  rebuilding: boolean;
  dumps: number;
  dumped_at_ms: number | null;
}

export interface Picture {
  mode: { mode: string };
  shot: string;
  identity: string | null;
  cameras: string[];
  still?: unknown;
}

export interface Desk {
  reachable: boolean;
  error: string | null;
  playout: Playout;
  delay: Delay | null;
  picture: Picture | null;
}

/** What a caller on a strip carries. */
export interface StripCaller {
  sent?: boolean;
  taken?: boolean;
  name_on_air?: string;
  line?: string;
  note?: string;
}

/** What a host's own studio carries. */
export interface OwnStudio {
  key: string;
  show: string;
  way: string;
  format?: string;
  monitor: boolean;
  leveller_db: number | null;
  connected_ms: number;
}

export interface DeskSource extends Source {
  cue: boolean;
  present: boolean;
  away_ms?: number | null;
  linked: boolean;
  lufs?: number | null;
  lufs_peak?: number | null;
  caller?: StripCaller | null;
  source?: OwnStudio | null;
}

export interface Audience {
  listeners: number | null;
  error?: string | null;
  by_mount?: { mount: string; listeners: number }[];
  edges?: boolean;
}

export interface Notice {
  id: string;
  surface: string;
  at_ms: number;
  kind: string;
  tone: string;
  title: string;
  message: string;
}

/** The handover post, as far as the desk itself reads it. */
export interface Post {
  source?: string | null;
  state?: string | null;
  [field: string]: unknown;
}

export interface DeskSnapshot extends Snapshot {
  mode?: string | null;
  default_fallback?: boolean;
  desk?: Desk;
  sources?: DeskSource[];
  callers?: QueueCaller[];
  seats?: Seats;
  show?: { title?: string };
  post?: Post | null;
  notices?: Notice[];
  audience?: Audience;
  listener_delay?: ListenerDelay;
  desk_taking_callers?: boolean;
}

/**
 * The snapshot in force, read with the desk's fields. The station sends them
 * all; the desk reads each defensively where the station may leave one out.
 */
export function deskView(view: Snapshot | null): DeskSnapshot | null {
  return view as DeskSnapshot | null;
}

/** Whether the station has automation at all: a null or missing mode means it has none. */
export function hasAutomation(view: DeskSnapshot): boolean {
  return view.mode !== null && view.mode !== undefined;
}
