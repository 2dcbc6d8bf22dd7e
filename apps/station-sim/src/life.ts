import type { Prng } from './prng.ts';
import { callerStrip } from './screener.ts';
import type { Caller, Studio } from './studio.ts';

// The demo's screener at work: between calls coming in, Sam picks up the next
// caller, screens them for a minute or so, and sends them to strip 4 when it
// is free and the desk is taking callers. A caller without consent on file
// gives it on the call; one banned before is let go after screening. Now and
// then a listener tired of waiting hangs up, which makes room for new calls.
// The presenter is never acted for: what reaches the desk waits there for the
// person at the desk.

// How long the demo's screener leaves the queue alone after a screener
// command from a window, so that a person screening is never overtaken.
export const standAsideMs = 10 * 60_000;

// How long a screening call lasts before the screener decides.
export const screeningMs = 60_000;
// The chance, at each look at the queue, that a caller still waiting hangs up.
const hangUpChance = 0.12;

function inQueue(c: Caller): boolean {
  return c.slot === null && c.dropped_ms === null && c.state !== 'screening';
}

function lineFor(c: Caller): string {
  return c.topic ? `Wants to talk about ${c.topic.charAt(0).toLowerCase()}${c.topic.slice(1)}` : 'Has a story for the show';
}

function send(c: Caller, at: number): void {
  c.slot = callerStrip;
  c.sent = true;
  c.taken = false;
  c.since_ms = at;
}

export function lifeStep(studio: Studio, prng: Prng, at: number): void {
  const s = studio.state;
  if (s.screener === null || studio.stepInForce() !== 'full') return;
  if (at < s.life.screener_aside_until_ms) return;
  const maySend = !studio.slotTaken(callerStrip) && s.desk_taking_callers;

  const screening = s.callers.find((c) => c.state === 'screening' && c.dropped_ms === null);
  if (screening && at - screening.since_ms >= screeningMs) {
    if (screening.banned_before !== null) {
      s.callers = s.callers.filter((c) => c !== screening);
      return;
    }
    screening.state = 'ready';
    screening.since_ms = at;
    screening.line ||= lineFor(screening);
    screening.consent ??= { by: 'screener', at_ms: at };
    if (maySend) send(screening, at);
    return;
  }
  const queue = s.callers.filter(inQueue);
  const ready = queue.find((c) => c.state === 'ready' && c.declined === null && c.consent !== null);
  if (ready && maySend) {
    send(ready, at);
    return;
  }
  if (queue.length > 0 && prng.next() < hangUpChance) {
    const gone = prng.pick(queue);
    Object.assign(gone, { dropped_ms: at, present: false, linked: false });
    return;
  }
  const next = queue.find((c) => c.state === 'waiting' && c.present);
  if (!screening && next) {
    next.state = 'screening';
    next.since_ms = at;
  }
}
