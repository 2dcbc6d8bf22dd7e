import { flag, isRefusal, optionalText, refuse, text, type Refusal } from './http.ts';
import type { Caller, Studio } from './studio.ts';

// Callers sent to the desk wait on this strip until the presenter takes them.
export const callerStrip = 4;
// The screener's line, note and on-air name are short by nature.
export const noteLimit = 300;

function nameOf(c: Caller): string {
  return c.name_on_air || c.name;
}

function leaveStrip(c: Caller): void {
  c.slot = null;
  c.on_air = false;
  c.cue = false;
  c.mute = false;
}

// A command of POST /api/v1/screener/commands, from the Screener tab or from
// the desk (send, drop, decline).
export function screenerCommand(studio: Studio, body: Record<string, unknown>): Refusal | null {
  studio.advance();
  const identity = text(body, 'identity', 'Which caller');
  if (isRefusal(identity)) return identity;
  const s = studio.state;
  const caller = studio.caller(identity);
  if (!caller) return refuse(404, 'That caller is no longer in the queue.', 'identity');
  const now = studio.now();
  const dropped = caller.dropped_ms !== null;
  switch (body.op) {
    case 'screen':
      if (dropped) return refuse(422, `${nameOf(caller)}’s link has dropped, so they cannot be screened.`);
      for (const other of s.callers) if (other !== caller && other.state === 'screening') other.state = 'waiting';
      if (caller.state === 'waiting') {
        caller.state = 'screening';
        caller.since_ms = now;
      }
      return null;
    case 'notes': {
      const fields = ['line', 'note', 'name_on_air'] as const;
      const values: Partial<Record<(typeof fields)[number], string>> = {};
      for (const field of fields) {
        const value = optionalText(body, field);
        if (isRefusal(value)) return value;
        if ([...value].length > noteLimit) return refuse(400, `At most ${noteLimit} characters.`, field);
        values[field] = value.trim();
      }
      caller.line = values.line ?? '';
      caller.note = values.note ?? '';
      caller.name_on_air = values.name_on_air ?? '';
      return null;
    }
    case 'send': {
      if (dropped) return refuse(422, `${nameOf(caller)}’s link has dropped, so they cannot go to the desk.`);
      if (caller.consent === null) return refuse(422, `${nameOf(caller)} did not agree to be recorded, so they cannot go to the desk.`);
      const holder = studio.strips().find((x) => (x.kind === 'person' ? x.person.slot : x.caller.slot) === callerStrip);
      if (holder && !(holder.kind === 'caller' && holder.caller === caller)) {
        const who = holder.kind === 'person' ? holder.person.name : nameOf(holder.caller);
        return refuse(422, `Strip ${callerStrip} holds ${who}. Put them on air or drop the call, then send the next.`);
      }
      caller.slot = callerStrip;
      caller.state = 'ready';
      caller.since_ms = now;
      caller.sent = true;
      caller.declined = null;
      // At the Callers step there is no screener: the presenter takes the call
      // straight from the queue, so it is taken as it reaches the strip.
      caller.taken = studio.stepInForce() === 'callers';
      return null;
    }
    case 'back':
      if (caller.on_air) return refuse(422, `${nameOf(caller)} is on air. Take them off air first.`);
      leaveStrip(caller);
      caller.state = 'waiting';
      caller.sent = false;
      caller.taken = false;
      caller.since_ms = now;
      return null;
    case 'drop':
      s.callers = s.callers.filter((c) => c !== caller);
      s.talk = s.talk.filter((p) => p.identity !== identity && p.to !== identity);
      return null;
    case 'release':
      if (!dropped) return refuse(422, `${nameOf(caller)} is still on the line; there is no held place to let go.`);
      s.callers = s.callers.filter((c) => c !== caller);
      return null;
    case 'decline': {
      const reason = optionalText(body, 'reason');
      if (isRefusal(reason)) return reason;
      leaveStrip(caller);
      caller.state = 'ready';
      caller.declined = { at_ms: now, reason: reason.trim() };
      s.desk_taking_callers = false;
      return null;
    }
    default:
      return refuse(400, 'That screener command is not one the station knows.', 'op');
  }
}

const chatModes = ['slow', 'hold_new', 'links_trusted'] as const;

// POST /api/v1/chat/modes: the chat's modes, shown in the snapshot's `chat`.
export function chatModesCommand(studio: Studio, body: Record<string, unknown>): Refusal | null {
  const on = flag(body, 'on');
  if (isRefusal(on)) return on;
  const chat = studio.state.chat;
  if (body.op === 'influx') {
    chat.influx = on;
    chat.influx_since_ms = on ? studio.now() : null;
    return null;
  }
  if (body.op !== 'mode') return refuse(400, 'A chat mode command is “mode” or “influx”.', 'op');
  const mode = chatModes.find((m) => m === body.mode);
  if (!mode) return refuse(400, 'The mode is slow, hold_new or links_trusted.', 'mode');
  chat[mode] = on;
  return null;
}
