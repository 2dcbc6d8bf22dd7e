// The six strips of the desk, laid out from the snapshot. Strips 1 to 5
// hold the people and feeds of the room by their slot; strip 6 is playout,
// drawn from the desk's playout state. Each strip carries what it shows:
// its name, role, chip, keys and the one action of its own.

import type { Step } from '../core/steps';
import { CHIPS, roomReachesListeners, type Chip } from '../core/chips';
import { duration } from '../core/desk-time';
import { firstName, possessive, type DeskSnapshot, type DeskSource } from './desk-view';
import type { KeptPlace } from './kept-place';
import { emptyStripChip, sourceChip } from './on-air';
import { playoutPanel } from './playout-panel';
import { PLAYOUT_ROLE, stripRole, type StripRole } from './strip-roles';
import { stripKeyLabels, type StripKeyLabels } from './strip-keys';
import type { ArmableAction } from './two-press';

export const PLAYOUT_STRIP = 6;
/** The strip a caller sent to the desk waits on. */
export const CALLER_STRIP = 4;

export type StripKind = 'source' | 'kept' | 'empty' | 'playout';

/** How the On key is lit: on air when listeners hear it, open when only the room does. */
export type OnLit = 'on air' | 'open' | null;

export interface StripOwnAction {
  label: string;
  /** The key hint beside it, when it has a key. */
  keys: string | null;
  title: string | null;
  perform: ArmableAction;
}

export interface Strip {
  slot: number;
  kind: StripKind;
  source: DeskSource | null;
  kept: KeptPlace | null;
  keys: StripKeyLabels;
  name: string;
  detail: string;
  role: StripRole | null;
  chip: Chip;
  /** Lit while this strip's person is talked to. */
  talking: boolean;
  onLit: OnLit;
  cueLit: boolean;
  muteLit: boolean;
  /** Why Talk is off here, or null when it works. */
  talkOff: string | null;
  mixNote: string | null;
  ownAction: StripOwnAction | null;
}

export interface StripInputs {
  inForce: Step;
  kept: KeptPlace | null;
  /** The identities being talked to. */
  talking: ReadonlySet<string>;
  /** The identity of this window user's own presenter strip, or null. */
  ownIdentity: string | null;
}

/** A staff member's own identity in a seat of the room: "{seat}-me-" and their account id without hyphens. */
export function ownSeatIdentity(seat: 'presenter' | 'screener', accountId: string | undefined): string | null {
  return accountId === undefined ? null : `${seat}-me-${accountId.replaceAll('-', '')}`;
}

/** The name a strip shows: a caller's on-air name, else the name, else the identity. */
export function stripName(source: DeskSource): string {
  const onAir = source.caller?.name_on_air;
  if (onAir) return onAir;
  return source.name || source.identity;
}

const WAYS: Readonly<Record<string, string>> = { icecast: 'Icecast', srt: 'SRT' };

export function wayName(way: string): string {
  return WAYS[way] ?? way;
}

const NO_TALK_PARTNER = 'Talk needs someone to talk to. It comes with Guests.';
const LINK_LOST_KEYS = 'Nothing arrives from their software while the link is lost.';

function talkOff(source: DeskSource, inForce: Step): string | null {
  if (source.role === 'presenter' && inForce === 'solo') return NO_TALK_PARTNER;
  if (source.source && !source.source.monitor) {
    return `${possessive(firstName(source.name, source.identity))} monitor link is not open, so they would not hear you.`;
  }
  return null;
}

function ownAction(source: DeskSource, slot: number, ownIdentity: string | null): StripOwnAction | null {
  const identity = source.identity;
  if (source.role === 'caller') {
    return slot === CALLER_STRIP ? { label: 'Drop', keys: '⌃D ⌃D', title: null, perform: { type: 'drop' } } : null;
  }
  if (source.role === 'source') {
    if (!source.source?.key) return null;
    return {
      label: 'Disconnect',
      keys: null,
      title:
        'Closes the connection and turns this key away for the rest of today’s show. Let them back in, or end the key for good, in Settings.',
      perform: { type: 'disconnect', identity },
    };
  }
  if (identity === ownIdentity) {
    return {
      label: 'Leave',
      keys: null,
      title: 'Takes you off air and out of the room, and closes your microphone link. A new microphone link brings you back.',
      perform: { type: 'end-pass', identity },
    };
  }
  return { label: 'End pass', keys: null, title: null, perform: { type: 'end-pass', identity } };
}

function sourceStrip(source: DeskSource, slot: number, inputs: StripInputs, reaches: boolean): Strip {
  const own = source.source;
  return {
    slot,
    kind: 'source',
    source,
    kept: null,
    keys: stripKeyLabels(slot),
    name: stripName(source),
    detail: own ? [wayName(own.way), own.show].filter((part) => part !== '').join(' · ') : source.identity,
    role: stripRole(source, inputs.inForce),
    chip: sourceChip(source, reaches),
    talking: inputs.talking.has(source.identity),
    onLit: source.on_air ? (reaches ? 'on air' : 'open') : null,
    cueLit: source.cue,
    muteLit: source.mute,
    talkOff: talkOff(source, inputs.inForce),
    mixNote: source.role === 'presenter' || source.role === 'dj' ? 'Hears the programme' : 'Own mix-minus',
    ownAction: ownAction(source, slot, inputs.ownIdentity),
  };
}

function keptStrip(kept: KeptPlace): Strip {
  return {
    slot: kept.slot,
    kind: 'kept',
    source: null,
    kept,
    keys: stripKeyLabels(kept.slot),
    name: kept.name,
    detail: kept.identity,
    role: { label: 'Own studio', glyph: 'g-disc' },
    chip: CHIPS['link lost'],
    talking: false,
    // Its On key is lit: pressing it takes the host off air by letting the place go.
    onLit: 'on air',
    cueLit: false,
    muteLit: false,
    talkOff: LINK_LOST_KEYS,
    mixNote: 'nothing arriving',
    ownAction: null,
  };
}

function emptyStrip(slot: number, view: DeskSnapshot): Strip {
  return {
    slot,
    kind: 'empty',
    source: null,
    kept: null,
    keys: stripKeyLabels(slot),
    name: '',
    detail: '',
    role: null,
    chip: emptyStripChip(view),
    talking: false,
    onLit: null,
    cueLit: false,
    muteLit: false,
    talkOff: NO_TALK_PARTNER,
    mixNote: null,
    ownAction: null,
  };
}

function playoutStrip(view: DeskSnapshot): Strip {
  return {
    slot: PLAYOUT_STRIP,
    kind: 'playout',
    source: null,
    kept: null,
    keys: stripKeyLabels(PLAYOUT_STRIP),
    name: 'Playout',
    detail: '',
    role: PLAYOUT_ROLE,
    chip: playoutPanel(view).chip,
    talking: false,
    onLit: null,
    cueLit: false,
    muteLit: false,
    talkOff: NO_TALK_PARTNER,
    mixNote: 'Takes the desk into the programme',
    ownAction: null,
  };
}

/** The status lines of the playout strip. */
export function playoutStripLines(view: DeskSnapshot): string[] {
  const playout = view.desk?.playout;
  if (playout?.connected) return [`SRT connected ${duration(playout.for_ms ?? 0)}`];
  const lost = playout?.for_ms == null ? 'Playout has not connected' : `SRT link lost ${duration(playout.for_ms)} ago`;
  return [`${lost} · room alive`, 'Listeners hear nothing of the room until playout is back. Restart it with ⌃R twice.'];
}

let last: { view: DeskSnapshot; inputs: StripInputs; strips: Strip[] } | null = null;

function sameInputs(a: StripInputs, b: StripInputs): boolean {
  return a.inForce === b.inForce && a.kept === b.kept && a.talking === b.talking && a.ownIdentity === b.ownIdentity;
}

/**
 * The six strips, by strip number. A kept place takes its strip while
 * nobody else holds it. The last layout is kept, so asking again for the
 * same snapshot and inputs costs nothing.
 */
export function layoutStrips(view: DeskSnapshot, inputs: StripInputs): Strip[] {
  if (last !== null && last.view === view && sameInputs(last.inputs, inputs)) return last.strips;
  const bySlot = new Map<number, DeskSource>();
  for (const source of view.sources ?? []) bySlot.set(source.slot, source);
  const reaches = roomReachesListeners(view);
  const strips: Strip[] = [];
  for (let slot = 1; slot < PLAYOUT_STRIP; slot += 1) {
    const source = bySlot.get(slot);
    if (source !== undefined) strips.push(sourceStrip(source, slot, inputs, reaches));
    else if (inputs.kept !== null && inputs.kept.slot === slot) strips.push(keptStrip(inputs.kept));
    else strips.push(emptyStrip(slot, view));
  }
  strips.push(playoutStrip(view));
  last = { view, inputs, strips };
  return strips;
}
