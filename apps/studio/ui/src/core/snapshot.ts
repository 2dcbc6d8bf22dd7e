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
