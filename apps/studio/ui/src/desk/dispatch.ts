// The desk dispatcher's decisions. Every desk action, from a key, a button
// or the attention slot, comes here as an action record and leaves as one
// decision: refuse it, say something, arm it, or send one request. Nothing
// here touches the station or the window; the component layer performs the
// decision with StationClient and the window's shared state.

import type { Armed } from '../core/held.svelte';
import type { Tone } from '../core/notes.svelte';
import type { Step } from '../core/steps';
import { talkKeyName, type TalkPair, type TalkPairs } from '../core/talk-pairs';
import { changesAir, isRelease, type DeskAction, type KeyTab } from './actions';
import * as commands from './desk-commands';
import type { DeskRequest, KeyOp } from './desk-commands';
import { stepOffNote, stepRefusal, type StepOffNote } from './desk-steps';
import { firstName, possessive, type DeskSnapshot, type DeskSource, type QueueCaller } from './desk-view';
import type { KeptPlace } from './kept-place';
import { CALLER_STRIP, PLAYOUT_STRIP, stripName } from './strips';

export const NOTE_MS = 6000;

/** A note the window shows: tone, title, message and how long. */
export interface DeskNote {
  tone: Tone;
  title: string;
  message: string;
  ms: number;
}

function good(title: string, message: string, ms = NOTE_MS): DeskNote {
  return { tone: 'good', title, message, ms };
}

function warning(title: string, message: string): DeskNote {
  return { tone: 'warning', title, message, ms: NOTE_MS };
}

/** What happens once a request has succeeded. */
export type AfterSuccess =
  | { kind: 'apply' }
  | { kind: 'restarting' }
  | { kind: 'pass-ended'; identity: string; own: boolean; first: string }
  | { kind: 'disconnected'; first: string };

export type Decision =
  /** Nothing to do, and nothing to say. */
  | { kind: 'none' }
  /** The step switches this off: disarm, and tell the step note once (none for some refusals). */
  | { kind: 'step-off'; note: StepOffNote | null }
  /** A preparing window: disarm, nudge the preparing banner, send nothing. */
  | { kind: 'preparing' }
  | { kind: 'note'; note: DeskNote }
  | { kind: 'arm'; armed: Armed; note: DeskNote | null }
  | { kind: 'disarm' }
  | {
      kind: 'send';
      request: DeskRequest;
      then: AfterSuccess;
      /** A talk key's pair to remember before sending, or to forget. */
      remember: { key: string; pair: TalkPair } | null;
      forget: string | null;
      /** The Screener tab's selection is this caller, and goes with them. */
      clearSelected: boolean;
    }
  /** The On key of a kept place: the handover lets the place go. */
  | { kind: 'let-place-go'; key: string }
  | { kind: 'end-show' }
  | { kind: 'handover' }
  /** Not a desk action: the surface it belongs to performs it. */
  | { kind: 'elsewhere'; action: DeskAction };

export interface DeskContext {
  view: DeskSnapshot | null;
  preparing: boolean;
  tab: KeyTab;
  inForce: Step;
  effective: Step;
  /** The caller selected on the Screener tab. */
  selected: string | null;
  /** The local clock, for arming. */
  now: number;
  ownIdentity: string | null;
  kept: KeptPlace | null;
  /** The next show's host standing by, off air: at Solo they have no On key. */
  nextHost: string | null;
  talk: Pick<TalkPairs, 'get'>;
}

const NONE: Decision = { kind: 'none' };

type Sending = Extract<Decision, { kind: 'send' }>;

function send(request: DeskRequest, then: AfterSuccess = { kind: 'apply' }): Sending {
  return { kind: 'send', request, then, remember: null, forget: null, clearSelected: false };
}

function note(shown: DeskNote): Decision {
  return { kind: 'note', note: shown };
}

function sourceOn(view: DeskSnapshot | null, slot: number): DeskSource | undefined {
  return view?.sources?.find((source) => source.slot === slot);
}

function first(source: { name?: string; identity: string }): string {
  return firstName(source.name, source.identity);
}

const RESTART_ARMED = good(
  'Restart playout?',
  'Press ⌃R again within 3 seconds to restart it. Listeners hear the fallback for a few seconds. Esc cancels.',
  3000,
);

/** The caller Drop would drop here and now, or null. */
export function dropTarget(ctx: Pick<DeskContext, 'view' | 'tab' | 'selected'>): QueueCaller | null {
  const callers = ctx.view?.callers ?? [];
  if (ctx.tab === 'screener') {
    const selected = callers.find((c) => c.identity === ctx.selected);
    if (selected) return selected;
  }
  if (ctx.tab === 'desk') {
    const onStrip = callers.find((c) => c.slot === CALLER_STRIP);
    if (onStrip) return onStrip;
  }
  return callers.find((c) => c.on_air) ?? null;
}

/** A caller who could be taken: not on a strip, on air or cued. */
function waiting(caller: QueueCaller): boolean {
  return caller.slot === null && !caller.on_air && !caller.cue;
}

/** The next caller to take: the earliest to arrive of those waiting whose link holds and who consented to be recorded. */
export function nextCaller(view: DeskSnapshot): QueueCaller | null {
  let next: QueueCaller | null = null;
  for (const caller of view.callers ?? []) {
    if (!waiting(caller) || caller.dropped_ms !== null || caller.consent === null) continue;
    if (next === null || caller.arrived_ms < next.arrived_ms) next = caller;
  }
  return next;
}

function arm(action: Extract<DeskAction, { type: 'arm' }>, ctx: DeskContext): Decision {
  let identity = action.identity;
  if (action.what === 'drop') identity = dropTarget(ctx)?.identity;
  const armed: Armed = { what: action.what, when: ctx.now };
  if (identity !== undefined) armed.identity = identity;
  return { kind: 'arm', armed, note: action.what === 'restart-playout' ? RESTART_ARMED : null };
}

const KEY_OPS: Readonly<Record<'on' | 'cue' | 'mute', KeyOp>> = { on: 'on_air', cue: 'cue', mute: 'mute' };

function stripKey(type: 'on' | 'cue' | 'mute', slot: number, ctx: DeskContext): Decision {
  if (slot === PLAYOUT_STRIP) {
    return note(good('Playout is not a desk source yet', 'Liquidsoap mixes the desk in; a switch for playout at the desk is not built yet.'));
  }
  const source = sourceOn(ctx.view, slot);
  if (source === undefined) {
    const kept = ctx.kept;
    if (kept !== null && kept.slot === slot) {
      if (type === 'on') return { kind: 'let-place-go', key: kept.key };
      return note(good(`Nothing to ${type}`, `${possessive(first(kept))} link is lost: nothing arrives from their software.`));
    }
    return note(
      good(
        `Nobody is on strip ${slot}`,
        'A strip fills when someone joins the room: invite them with Invite someone… on the desk, or join with your own microphone link. Then this key puts them on air.',
      ),
    );
  }
  if (type === 'on' && ctx.inForce === 'solo' && source.identity === ctx.nextHost) {
    const name = stripName(source);
    return note(good(`${name} has no On key at Solo`, `The air passes to ${name} when you end the show, or by the schedule.`, 8000));
  }
  const current = type === 'on' ? source.on_air : type === 'cue' ? source.cue : source.mute;
  return send(commands.keyCommand(KEY_OPS[type], source.identity, !current));
}

function release(key: string, ctx: DeskContext): Decision {
  const pair = ctx.talk.get(key);
  if (pair === null) return NONE;
  return { ...send(commands.talkRequest(pair, false)), forget: key };
}

function press(key: string, pair: TalkPair): Decision {
  return { ...send(commands.talkRequest(pair, true)), remember: { key, pair } };
}

function talk(slot: number, ctx: DeskContext): Decision {
  const source = sourceOn(ctx.view, slot);
  if (slot === PLAYOUT_STRIP || source === undefined) return NONE;
  if (source.source && !source.source.monitor) {
    return note(good(`${first(source)} would not hear you`, `${possessive(first(source))} monitor link is not open, so they would not hear you.`));
  }
  const presenter = ctx.view?.seats?.presenter ?? null;
  if (presenter === null) {
    return note(
      good(
        'Nobody to talk as',
        `Talk is the voice of the presenter in the room, and nobody holds that seat. Join with your own microphone link, then hold this key to talk to ${stripName(source)}.`,
      ),
    );
  }
  if (source.identity === presenter) return NONE;
  return press(talkKeyName(slot), { op: 'talk_to', identity: presenter, to: source.identity });
}

function talkSeat(ctx: DeskContext): Decision {
  const seats = ctx.view?.seats;
  const screener = seats?.screener ?? null;
  if (ctx.tab === 'screener') {
    if (screener === null) return note(good('No screener in the room', 'Join the room as the screener to talk to the presenter.'));
    return press(talkKeyName(null), { op: 'talk', identity: screener, to: 'presenter' });
  }
  const presenter = seats?.presenter ?? null;
  if (presenter === null || screener === null) return note(good('Nobody to talk to', 'There is no screener in the room.'));
  return press(talkKeyName(null), { op: 'talk_to', identity: presenter, to: screener });
}

function dump(ctx: DeskContext): Decision {
  const delay = ctx.view?.desk?.delay ?? null;
  if (delay === null) return note(warning('Not dumped', 'The desk is not answering, so its delay cannot be dumped from here.'));
  if (delay.target_ms === 0) {
    return note(good('No delay to dump', 'The desk runs with the profanity delay off; listeners hear the room as it happens.'));
  }
  if (delay.delay_ms <= 0) {
    const target = Math.round(delay.target_ms / 1000);
    return note(
      warning('Nothing held', `The delay holds nothing yet (it is rebuilding to ${target} s); Dump works as soon as it holds some audio.`),
    );
  }
  return send(commands.dump());
}

function drop(ctx: DeskContext): Decision {
  const caller = dropTarget(ctx);
  if (caller === null) return note(good('No caller to drop', 'Nobody is on the line here.'));
  return { ...send(commands.dropCaller(caller.identity)), clearSelected: ctx.selected === caller.identity };
}

function takeCaller(ctx: DeskContext): Decision {
  const view = ctx.view;
  const callers = view?.callers ?? [];
  const holder = callers.find((c) => c.slot === CALLER_STRIP);
  if (holder) {
    const name = holder.name_on_air || holder.name;
    return note(
      good(
        `Strip ${CALLER_STRIP} is taken`,
        `Strip ${CALLER_STRIP} holds one caller. Put ${name} on air or drop the call, then take the next.`,
      ),
    );
  }
  const next = view ? nextCaller(view) : null;
  if (next !== null) return send(commands.sendCaller(next.identity));
  if (callers.some(waiting)) {
    return note(good('Nobody can be taken yet', 'Whoever is waiting has a dropped link, or no consent to record on file.'));
  }
  return note(
    good(
      'Nobody is waiting',
      'Listeners call from the player page; each one appears in Callers with their name and what they want to talk about.',
    ),
  );
}

function picture(ctx: DeskContext): Decision {
  const current = ctx.view?.desk?.picture ?? null;
  if (current === null) return note(good('Video is off', 'This station runs without video (ADR-0009); there is no picture to switch.'));
  return send(commands.picture(current.mode.mode === 'slate' ? 'auto' : 'slate'));
}

function endPass(identity: string, ctx: DeskContext): Decision {
  const source = ctx.view?.sources?.find((s) => s.identity === identity);
  if (source === undefined) return NONE;
  const own = identity === ctx.ownIdentity;
  return send(commands.endPass(identity), { kind: 'pass-ended', identity, own, first: first(source) });
}

function disconnect(identity: string, ctx: DeskContext): Decision {
  const source = ctx.view?.sources?.find((s) => s.identity === identity);
  const key = source?.source?.key;
  if (source === undefined || !key) return NONE;
  return send(commands.disconnect(key), { kind: 'disconnected', first: first(source) });
}

/**
 * The one decision for an action. The step goes first, then the window's
 * mode; a release always passes both, because whatever its press began on
 * the station must end there, whatever changed in between.
 */
export function decide(action: DeskAction, ctx: DeskContext): Decision {
  if (!isRelease(action)) {
    const refused = stepRefusal(action, ctx.inForce, ctx.effective, ctx.view);
    if (refused !== null) return { kind: 'step-off', note: stepOffNote(refused, ctx.inForce) };
    if (ctx.preparing && changesAir(action)) return { kind: 'preparing' };
  }
  switch (action.type) {
    case 'arm':
      return arm(action, ctx);
    case 'disarm':
      return { kind: 'disarm' };
    case 'on':
    case 'cue':
    case 'mute':
      return stripKey(action.type, action.slot, ctx);
    case 'talk':
      return action.held ? talk(action.slot, ctx) : release(talkKeyName(action.slot), ctx);
    case 'talk-seat':
      return action.held ? talkSeat(ctx) : release(talkKeyName(null), ctx);
    case 'dump':
      return dump(ctx);
    case 'drop':
      return drop(ctx);
    case 'take-caller':
      return takeCaller(ctx);
    case 'picture':
      return picture(ctx);
    case 'end-pass':
      return endPass(action.identity, ctx);
    case 'disconnect':
      return disconnect(action.identity, ctx);
    case 'restart-playout':
      return send(commands.restartPlayout(), { kind: 'restarting' });
    case 'end-show':
      return { kind: 'end-show' };
    case 'handover':
      return { kind: 'handover' };
    default:
      return { kind: 'elsewhere', action };
  }
}
