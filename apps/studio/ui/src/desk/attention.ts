// The desk's attention slot: at most one message, the one thing that needs
// the presenter now. The order is the order of urgency, and Escape acts on
// whatever message the slot shows, so the key never reaches past it to
// something the presenter cannot see.

import type { Note, StepNote, Tone } from '../core/notes.svelte';
import type { Step } from '../core/steps';
import type { ActionType, DeskAction } from './actions';
import { clockMinutes, duration } from '../core/desk-time';
import { firstName, hasAutomation, possessive, type DeskSnapshot, type DeskSource, type Notice } from './desk-view';
import type { KeptPlace } from './kept-place';
import { sentNotTaken } from './on-air';
import { stripKeyLabels } from './strip-keys';
import { stripName } from './strips';
import type { ArmableAction } from './two-press';

/** What an attention action does when chosen. */
export type AttentionAct =
  | { do: 'step-menu' }
  | { do: 'dismiss-step-note' }
  | { do: 'action'; action: DeskAction }
  /** An armable action: the click goes through the second-press rule. */
  | { do: 'press-armable'; perform: ArmableAction }
  | { do: 'let-place-go'; key: string }
  | { do: 'dismiss-lost'; key: string }
  | { do: 'decline'; identity: string; reason: string }
  | { do: 'keep-on'; identity: string }
  /** The handover's own acts (grace, late count, arrival), which it performs. */
  | { do: 'handover'; what: string; key: string };

/** The desk action an attention action performs, or null for one that only tends the slot. */
export function actionType(act: AttentionAct): ActionType | null {
  if (act.do === 'action') return act.action.type;
  if (act.do === 'press-armable') return act.perform.type;
  if (act.do === 'let-place-go' || act.do === 'handover') return 'handover';
  return null;
}

export interface AttentionAction {
  label: string;
  /** The key hints shown beside it. */
  keys: string | null;
  act: AttentionAct;
  /** It changes the air, so a preparing window does not offer it. */
  air: boolean;
}

export type AttentionKind =
  | 'step-note'
  | 'note'
  | 'playout'
  | 'lost'
  | 'caller'
  | 'link'
  | 'grace'
  | 'late'
  | 'arrived'
  | 'notice';

export interface AttentionMessage {
  kind: AttentionKind;
  tone: Tone;
  glyph: string | null;
  title: string;
  message: string;
  actions: AttentionAction[];
  /** What Escape does while this message shows, or null. */
  escape: AttentionAction | null;
}

/** The handover's messages for the slot, built where the post is read. */
export interface HandoverMessages {
  grace: AttentionMessage | null;
  late: AttentionMessage | null;
  arrived: AttentionMessage | null;
}

export interface AttentionInputs {
  view: DeskSnapshot | null;
  stepNote: StepNote | null;
  note: Note | null;
  inForce: Step;
  preparing: boolean;
  stationTime: number;
  kept: KeptPlace | null;
  /** Keys of lost places whose message was dismissed. */
  lostDismissed: ReadonlySet<string>;
  /** People on air whose link trouble the presenter chose to ride out. */
  keptOn: ReadonlySet<string>;
  /** Ids of station notices dismissed. */
  dismissed: ReadonlySet<string>;
  handover: HandoverMessages;
}

/** A notice younger than this, in station time, may take the slot. */
export const NOTICE_FRESH_MS = 20_000;

const TONES: ReadonlySet<string> = new Set(['good', 'warning', 'serious', 'plain']);

function esc(label: string, act: AttentionAct, air: boolean): AttentionAction {
  return { label, keys: 'Esc', act, air };
}

/** A strip key offered as an action, with the key's own label as its hint. */
function stripAction(label: string, type: 'cue' | 'mute', slot: number): AttentionAction {
  return { label, keys: stripKeyLabels(slot)[type], act: { do: 'action', action: { type, slot } }, air: true };
}

function message(
  kind: AttentionKind,
  tone: Tone,
  glyph: string | null,
  title: string,
  text: string,
  actions: AttentionAction[] = [],
): AttentionMessage {
  return { kind, tone, glyph, title, message: text, actions, escape: actions.find((a) => a.keys === 'Esc') ?? null };
}

/** The key that remembers a lost place: the key id and when it was lost. */
export function lostKey(kept: KeptPlace): string {
  return `${kept.key}@${kept.lost_ms}`;
}

function playoutDown(view: DeskSnapshot): AttentionMessage | null {
  const desk = view.desk;
  if (desk?.reachable !== true || desk.playout.connected) return null;
  const what =
    desk.playout.for_ms === null
      ? 'Liquidsoap has not connected to the desk.'
      : `SRT to Liquidsoap dropped ${duration(desk.playout.for_ms)} ago.`;
  const text = `${what} Listeners hear nothing of the room; the room keeps talking and its sources say OPEN.`;
  const restart: AttentionAction = {
    label: 'Restart playout',
    keys: '⌃R ⌃R',
    act: { do: 'press-armable', perform: { type: 'restart-playout' } },
    air: true,
  };
  return message('playout', 'serious', 'g-playout', 'Playout down · room alive', text, [restart]);
}

function lost(view: DeskSnapshot, inputs: AttentionInputs): AttentionMessage | null {
  const kept = inputs.kept;
  if (kept === null || !kept.covered || kept.back || inputs.lostDismissed.has(lostKey(kept))) return null;
  const who = hasAutomation(view) ? 'Automation' : 'The fallback';
  const key = lostKey(kept);
  return message(
    'lost',
    'serious',
    'g-link-degraded',
    `${possessive(firstName(kept.name, kept.identity))} link is lost`,
    `${who} covers. Their place is kept until ${clockMinutes(kept.until_ms)}.`,
    [
      { label: 'Off air', keys: stripKeyLabels(kept.slot).on, act: { do: 'let-place-go', key: kept.key }, air: true },
      esc('Dismiss', { do: 'dismiss-lost', key }, false),
    ],
  );
}

function readyCaller(view: DeskSnapshot, inputs: AttentionInputs): AttentionMessage | null {
  if (inputs.inForce === 'callers') return null;
  const ready = firstBySlot(view, (s) => sentNotTaken(s) && !s.cue && !s.on_air);
  if (ready === null) return null;
  const name = stripName(ready);
  const said = [ready.caller?.line, ready.caller?.note].filter((part): part is string => !!part);
  return message(
    'caller',
    'good',
    'g-phone',
    `${name} is ready for you · strip ${ready.slot}`,
    said.length > 0 ? said.join(' · ') : 'Sent by the screener.',
    [
      stripAction(`Cue ${name}`, 'cue', ready.slot),
      esc('Not now', { do: 'decline', identity: ready.identity, reason: 'not now' }, true),
    ],
  );
}

function linkTrouble(view: DeskSnapshot, inputs: AttentionInputs): AttentionMessage | null {
  const source = firstBySlot(view, (s) => s.on_air && !(s.present && s.linked) && !inputs.keptOn.has(s.identity));
  if (source === null) return null;
  const name = stripName(source);
  const [title, text] = source.present
    ? [`${name}’s link is degraded: no audio reaching the desk`, 'Mute them and cue them back in when their audio returns.']
    : [`${name} left the room`, 'Their place on the desk is kept for 30 s; if they rejoin they are mixed again.'];
  return message('link', 'warning', 'g-link-degraded', title, text, [
    stripAction(`Mute ${name}`, 'mute', source.slot),
    esc('Keep them on', { do: 'keep-on', identity: source.identity }, false),
  ]);
}

function firstBySlot(view: DeskSnapshot, test: (source: DeskSource) => boolean): DeskSource | null {
  let found: DeskSource | null = null;
  for (const source of view.sources ?? []) if (test(source) && (found === null || source.slot < found.slot)) found = source;
  return found;
}

/** The newest desk notice still fresh and not dismissed, leaving out callers' readiness, which item 5 says better. */
export function freshNotice(view: DeskSnapshot, stationTime: number, dismissed: ReadonlySet<string>): Notice | null {
  let newest: Notice | null = null;
  for (const notice of view.notices ?? []) {
    if (notice.surface !== 'desk' || notice.kind === 'caller.ready' || dismissed.has(notice.id)) continue;
    if (stationTime - notice.at_ms >= NOTICE_FRESH_MS) continue;
    if (newest === null || notice.at_ms > newest.at_ms) newest = notice;
  }
  return newest;
}

function withoutAirActions(shown: AttentionMessage): AttentionMessage {
  return shown.actions.some((action) => action.air) ? { ...shown, actions: [] } : shown;
}

/** The one message the slot shows, or null when nothing needs the presenter. */
export function attention(inputs: AttentionInputs): AttentionMessage | null {
  const chosen = choose(inputs);
  return chosen !== null && inputs.preparing ? withoutAirActions(chosen) : chosen;
}

function choose(inputs: AttentionInputs): AttentionMessage | null {
  const { stepNote, note, view } = inputs;
  if (stepNote !== null) {
    return message('step-note', 'plain', 'g-standby', stepNote.title, stepNote.message, [
      { label: 'Step…', keys: null, act: { do: 'step-menu' }, air: false },
      esc('Dismiss', { do: 'dismiss-step-note' }, false),
    ]);
  }
  if (note !== null) return message('note', note.tone, null, note.title, note.message);
  if (view === null) return null;
  return (
    playoutDown(view) ??
    lost(view, inputs) ??
    readyCaller(view, inputs) ??
    linkTrouble(view, inputs) ??
    inputs.handover.grace ??
    inputs.handover.late ??
    inputs.handover.arrived ??
    noticeMessage(view, inputs)
  );
}

function noticeMessage(view: DeskSnapshot, inputs: AttentionInputs): AttentionMessage | null {
  const notice = freshNotice(view, inputs.stationTime, inputs.dismissed);
  if (notice === null) return null;
  return message('notice', TONES.has(notice.tone) ? (notice.tone as Tone) : 'plain', null, notice.title, notice.message);
}

/** How a countdown hurries: amber in the last 30 seconds, red in the last 10, nothing at 0. */
export function countdownHurry(leftMs: number): { level: 'amber' | 'red'; words: string } | null {
  if (leftMs <= 0 || leftMs > 30_000) return null;
  return leftMs <= 10_000 ? { level: 'red', words: 'Last 10 seconds' } : { level: 'amber', words: 'Last 30 seconds' };
}
