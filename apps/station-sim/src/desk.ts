import type { Role } from './accounts.ts';
import { flag, isRefusal, refuse, text, type Refusal } from './http.ts';
import { leave } from './room.ts';
import { steps, type Step } from './shows.ts';
import { heldMs, type Studio } from './studio.ts';

export function atLeast(step: Step, lowest: Step): boolean {
  return steps.indexOf(step) >= steps.indexOf(lowest);
}

export const stepNames: Record<Step, string> = { solo: 'Solo', guests: 'Guests', callers: 'Callers', full: 'Full' };

// Every desk command needs the desk; while it does not answer the station says
// why instead of pretending the command worked.
export function deskAnswers(studio: Studio): Refusal | null {
  const desk = studio.state.desk;
  return desk.reachable ? null : refuse(503, `The desk is not answering: ${desk.error ?? 'no reason given'}.`);
}

function first(name: string): string {
  return name.trim().split(/\s+/)[0] || name;
}

// A command of POST /api/v1/desk/commands, sent by someone of this role. The
// studio changes in place; the caller answers with the new snapshot.
export function deskCommand(studio: Studio, body: Record<string, unknown>, role: Role = 'admin'): Refusal | null {
  studio.advance();
  const down = deskAnswers(studio);
  if (down) return down;
  switch (body.op) {
    case 'on_air':
    case 'cue':
    case 'mute':
      return keyCommand(studio, body.op, body);
    case 'talk_to':
      return talkTo(studio, body, role);
    case 'talk':
      return talk(studio, body);
    case 'dump':
      return dump(studio);
    case 'picture':
      return picture(studio, body);
    default:
      return refuse(400, 'That desk command is not one the station knows.', 'op');
  }
}

function keyCommand(studio: Studio, op: 'on_air' | 'cue' | 'mute', body: Record<string, unknown>): Refusal | null {
  const identity = text(body, 'identity', 'Who it is for');
  if (isRefusal(identity)) return identity;
  const on = flag(body, 'on');
  if (isRefusal(on)) return on;
  const strip = studio.strip(identity);
  if (!strip) return refuse(404, 'Nobody with that identity is on the desk.', 'identity');
  const target = strip.kind === 'person' ? strip.person : strip.caller;
  if (op === 'on_air' && on && !target.present) {
    return refuse(409, `${first(target.name)} has left the room, so there is nothing to put on air. Their strip is kept for 30 s in case they come back.`);
  }
  target[op] = on;
  if (strip.kind === 'caller' && on && op !== 'mute') {
    // Cueing a caller or opening them is the presenter taking the call, and
    // the desk is taking callers again after any earlier decline.
    strip.caller.taken = true;
    strip.caller.declined = null;
    studio.state.desk_taking_callers = true;
  }
  return null;
}

// Talkback is held: a press adds the pair, the release takes away exactly
// that pair, and a release of a pair that is not held changes nothing.
function setPair(studio: Studio, identity: string, to: string, on: boolean): void {
  const talk = studio.state.talk.filter((p) => !(p.identity === identity && p.to === to));
  if (on) talk.push({ identity, to });
  studio.state.talk = talk;
}

function inRoom(studio: Studio, identity: string): boolean {
  const s = studio.state;
  return s.presenter_seat === identity || s.screener?.identity === identity || studio.strip(identity) !== undefined;
}

// Talkback between two people. A screener talks only from the screener's
// seat. A release is never refused for anything but the role, so a held key
// can always be let go.
function talkTo(studio: Studio, body: Record<string, unknown>, role: Role): Refusal | null {
  const identity = text(body, 'identity', 'Who talks');
  if (isRefusal(identity)) return identity;
  const to = text(body, 'to', 'Who hears');
  if (isRefusal(to)) return to;
  const on = flag(body, 'on');
  if (isRefusal(on)) return on;
  if (role === 'screener' && studio.state.screener?.identity !== identity) {
    return refuse(403, 'A screener talks from the screener’s seat only.', 'identity');
  }
  if (on) {
    const step = studio.stepInForce();
    if (step === 'solo') return refuse(422, 'This show runs at Solo, so there is nobody to talk to. Talk comes with Guests.');
    if (!inRoom(studio, identity)) return refuse(404, 'Whoever talks must be in the room.', 'identity');
    if (!inRoom(studio, to) && !studio.caller(to)) return refuse(404, 'Nobody with that identity is here to hear you.', 'to');
    const hearer = studio.strip(to);
    if (hearer?.kind === 'person' && hearer.person.own && !hearer.person.own.monitor) {
      return refuse(422, `${first(hearer.person.name)}’s monitor link is not open, so they would not hear you.`, 'to');
    }
    if (hearer && !(hearer.kind === 'person' ? hearer.person.present : hearer.caller.present)) {
      return refuse(409, `${first(hearer.kind === 'person' ? hearer.person.name : hearer.caller.name)} has left the room, so nobody would hear you.`, 'to');
    }
  }
  setPair(studio, identity, to, on);
  return null;
}

function talk(studio: Studio, body: Record<string, unknown>): Refusal | null {
  const identity = text(body, 'identity', 'The screener’s seat');
  if (isRefusal(identity)) return identity;
  const on = flag(body, 'on');
  if (isRefusal(on)) return on;
  const s = studio.state;
  if (!on) {
    studio.state.talk = s.talk.filter((p) => p.identity !== identity || p.to !== 'presenter');
    return null;
  }
  if (s.screener?.identity !== identity) return refuse(422, 'Only the one in the screener’s seat talks to the presenter.', 'identity');
  const step = studio.stepInForce();
  if (!atLeast(step, 'full')) return refuse(422, `This show runs at ${stepNames[step]}, so the screener’s seat is off. It comes with Full.`);
  if (s.presenter_seat === null) return refuse(422, 'Nobody holds the presenter’s seat to hear you.');
  setPair(studio, identity, 'presenter', true);
  return null;
}

function dump(studio: Studio): Refusal | null {
  const step = studio.stepInForce();
  if (!atLeast(step, 'callers')) return refuse(422, `This show runs at ${stepNames[step]}, so Dump is off. It comes on at Callers.`);
  const delay = studio.state.desk.delay;
  if (!delay) return refuse(422, 'The desk reports no profanity delay, so there is nothing to dump.');
  if (delay.target_ms === 0) return refuse(422, 'The profanity delay is off, so there is nothing to dump.');
  const now = studio.now();
  if (heldMs(delay, now) <= 0) return refuse(422, 'The delay holds nothing yet, so there is nothing to dump.');
  delay.dumps += 1;
  delay.dumped_at_ms = now;
  delay.rebuild_from_ms = now;
  return null;
}

function picture(studio: Studio, body: Record<string, unknown>): Refusal | null {
  const pic = studio.state.desk.picture;
  if (!pic) return refuse(422, 'This station runs without video, so there is no picture to switch.');
  if (body.mode !== 'auto' && body.mode !== 'slate') return refuse(400, 'The picture is “auto” or “slate”.', 'mode');
  const step = studio.stepInForce();
  if (!atLeast(step, 'full')) return refuse(422, `The picture is held on the slate at ${stepNames[step]}. Switching it comes with Full.`);
  pic.mode = body.mode;
  return null;
}

// POST /api/v1/passes/end: the person leaves the room and their link stops
// working. Callers are dropped and own studios disconnected instead.
export function endPass(studio: Studio, body: Record<string, unknown>): Refusal | null {
  studio.advance();
  const identity = text(body, 'identity', 'Whose pass to end');
  if (isRefusal(identity)) return identity;
  const strip = studio.strip(identity);
  if (!strip) return refuse(404, 'Nobody with that identity is in the room.', 'identity');
  if (strip.kind === 'caller') return refuse(422, 'A caller has no pass: drop the call instead.', 'identity');
  if (strip.person.role === 'source') return refuse(422, 'A host in their own studio has no pass: disconnect them instead.', 'identity');
  const s = studio.state;
  leave(studio, strip.person);
  // An ended pass leaves no kept strip: the link no longer works.
  s.people = s.people.filter((p) => p.identity !== identity);
  s.invites = s.invites.filter((i) => i.identity !== identity);
  if (s.presenter_seat === identity) s.presenter_seat = null;
  return null;
}
