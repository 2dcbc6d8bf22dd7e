// A caller in the queue for tests: waiting, present and linked, with consent
// on file, arrived a minute before NOW. Each call builds a fresh object.

import type { QueueCaller } from './snapshot';

export const NOW = Date.UTC(2026, 6, 1, 9, 30, 0);

export function caller(fields: Partial<QueueCaller> & Pick<QueueCaller, 'identity'>): QueueCaller {
  return {
    name: fields.identity,
    name_on_air: '',
    state: 'waiting',
    slot: null,
    on_air: false,
    cue: false,
    present: true,
    linked: true,
    arrived_ms: NOW - 60_000,
    consent: { by: 'caller', at_ms: NOW - 60_000 },
    dropped_ms: null,
    declined: null,
    banned_before: null,
    ...fields,
  };
}
