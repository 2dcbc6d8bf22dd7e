// The studio snapshot as the station sends it on the event stream and in
// answer to studio commands. Only the fields the interface reads are named;
// a station may send more, and later surfaces read them from the same record.

/** The step record: which step is in force, for which show. */
export interface StepRecord {
  step: string;
  show: { name: string; slug: string } | null;
  on_air: boolean;
  may_change: boolean;
  next: { name: string; slug: string; start_ms: number; step: string } | null;
}

/** One occupied strip of the desk. */
export interface Source {
  identity: string;
  name: string;
  role: string;
  slot: number;
  on_air: boolean;
  mute: boolean;
  caller?: { name_on_air?: string } | null;
  [field: string]: unknown;
}

/** One caller in the phone-in queue. */
export interface Caller {
  identity: string;
  name: string;
  name_on_air: string;
  state: string;
  slot: number | null;
  [field: string]: unknown;
}

/** A caller in the queue, with what the desk and the screener read of them. */
export interface QueueCaller extends Caller {
  ordinal?: number;
  on_air: boolean;
  cue: boolean;
  present: boolean;
  linked: boolean;
  /** Short-term loudness of their line, or null without a signal. */
  lufs?: number | null;
  arrived_ms: number;
  topic?: string;
  line?: string;
  note?: string;
  consent: { by: string; at_ms: number } | null;
  dropped_ms: number | null;
  declined?: { at_ms: number; reason: string } | null;
  banned_before?: { date: string; reason: string } | null;
}

/** Who holds the room's seats: identities, and their names when the station gives them. */
export interface Seats {
  presenter: string | null;
  screener: string | null;
  presenter_name?: string | null;
  screener_name?: string | null;
}

/** How far behind the room listeners hear, as the station reckons it. */
export interface ListenerDelay {
  ms?: number;
  basis?: string;
  /** Older stations say whether the delay was measured with a boolean. */
  measured?: boolean;
  desk_ms?: number;
  process_ms?: number | null;
  rest_ms?: number;
}

export interface Snapshot {
  now_ms: number;
  station?: string;
  step?: StepRecord;
  sources?: Source[];
  callers?: Caller[];
  [field: string]: unknown;
}

/** Whether a parsed answer is a snapshot: an object with the station's clock. */
export function isSnapshot(value: unknown): value is Snapshot {
  return typeof value === 'object' && value !== null && typeof (value as Snapshot).now_ms === 'number';
}
