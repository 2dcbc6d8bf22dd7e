// The status bar at the foot of the desk: the room, the hosts in their own
// studios, the link to playout, the listener stream, the first link in
// trouble, and the talk rule. Its Restart sits beside "no link", which is
// said whenever playout does not take the desk in, automation or not: with
// automation holding the air and playout connected the link is fine, and a
// Restart there would only cut listeners off.

import type { Step } from '../core/steps';
import { duration } from '../core/desk-time';
import { featureState, type FeatureState } from './desk-steps';
import type { DeskSnapshot } from './desk-view';
import type { KeptPlace } from './kept-place';
import { playoutUp } from './on-air';
import { stripName } from './strips';

export const ROOM_SERVICE = 'LiveKit';

export interface StatusBar {
  room: { label: string; service: string; good: boolean; count: string };
  ownStudios: string | null;
  toPlayout: { label: string; text: string; restart: boolean };
  listeners: { label: string; server: string; watched: string };
  degraded: string | null;
  talkRule: { state: FeatureState; label: string; keys: string; words: string };
  talkScreener: { state: FeatureState; label: string; keys: string };
}

function roomCount(view: DeskSnapshot): number {
  let n = 0;
  for (const source of view.sources ?? []) if (source.present && source.role !== 'source') n += 1;
  for (const caller of view.callers ?? []) if (caller.present && caller.slot === null) n += 1;
  return n;
}

function ownStudios(view: DeskSnapshot, kept: KeptPlace | null): string | null {
  let onAir = 0;
  let standing = 0;
  for (const source of view.sources ?? []) {
    if (source.role !== 'source') continue;
    if (source.on_air) onAir += 1;
    else if (source.present) standing += 1;
  }
  const parts: string[] = [];
  if (onAir > 0) parts.push(`${onAir} on air`);
  if (standing > 0) parts.push(`${standing} standing by`);
  if (kept !== null && !kept.back) parts.push('1 link lost');
  return parts.length > 0 ? parts.join(' · ') : null;
}

function toPlayout(view: DeskSnapshot): StatusBar['toPlayout'] {
  if (playoutUp(view)) return { label: 'To playout', text: 'SRT connected', restart: false };
  const playout = view.desk?.playout;
  const since = playout && !playout.connected && playout.for_ms !== null ? ` ${duration(playout.for_ms)}` : '';
  return { label: 'To playout', text: `no link${since}`, restart: true };
}

function degraded(view: DeskSnapshot): string | null {
  let firstTrouble: { slot: number; name: string } | null = null;
  for (const source of view.sources ?? []) {
    if (!source.on_air || (source.present && source.linked)) continue;
    if (firstTrouble === null || source.slot < firstTrouble.slot) firstTrouble = { slot: source.slot, name: stripName(source) };
  }
  return firstTrouble === null ? null : `Link degraded · ${firstTrouble.name}`;
}

/**
 * The bar as this window shows it. `ownScreener` is the window user's own
 * identity in the screener's seat: nobody is offered a talk to themselves.
 */
export function statusBar(
  view: DeskSnapshot,
  inForce: Step,
  effective: Step,
  kept: KeptPlace | null,
  ownScreener: string | null = null,
): StatusBar {
  const reachable = view.desk?.reachable === true;
  const screener = view.seats?.screener_name || 'the screener';
  const talksToSelf = ownScreener !== null && view.seats?.screener === ownScreener;
  return {
    room: { label: 'Room', service: ROOM_SERVICE, good: reachable, count: `${roomCount(view)} in` },
    ownStudios: ownStudios(view, kept),
    toPlayout: toPlayout(view),
    listeners: { label: 'Listeners', server: 'icecast.server', watched: ' · not watched yet' },
    degraded: degraded(view),
    talkRule: { state: featureState('talk-rule', inForce, effective), label: 'Talk', keys: 'A–H', words: 'held, not latched' },
    talkScreener: {
      state: talksToSelf ? 'hidden' : featureState('talk-screener', inForce, effective),
      label: `Talk to ${screener} · hold`,
      keys: '⌃T',
    },
  };
}
