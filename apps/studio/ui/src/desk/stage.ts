// The stage and the Not on air row. From Guests on, the stage holds who is on
// air and the row holds the rest, so a glance at the stage is a glance at
// the air; a source moves between them only on its own On key. At Solo
// everyone is on the stage and there is no row.

import { stepLabel, type Step } from '../core/steps';
import { reaches } from './desk-steps';
import type { DeskSnapshot } from './desk-view';
import type { Strip } from './strips';

export const ROW_RULE =
  'a source moves between the stage and this row only on its own On key · the stage keeps slot order · cue, talk and mute never move it · its keys never change · while playout is down the stage does not change: its sources say OPEN (ADR-0062)';

export interface StageAndRow {
  stage: Strip[];
  /** The Not on air row, or null at Solo. */
  row: Strip[] | null;
}

/**
 * Splits the strips. A kept place stands on the stage in its slot order;
 * at Solo the next show's host standing by goes to the Next panel instead.
 */
export function stageAndRow(strips: readonly Strip[], effective: Step, nextHost: string | null): StageAndRow {
  if (!reaches(effective, 'guests')) {
    const stage = strips.filter(
      (strip) => strip.kind === 'kept' || (strip.kind === 'source' && strip.source?.identity !== nextHost),
    );
    return { stage, row: null };
  }
  const stage: Strip[] = [];
  const row: Strip[] = [];
  for (const strip of strips) {
    if (strip.kind === 'kept' || (strip.kind === 'source' && strip.source?.on_air)) stage.push(strip);
    else if (strip.kind === 'source' || strip.kind === 'playout') row.push(strip);
  }
  return { stage, row };
}

export function stageHeading(view: DeskSnapshot): string {
  return view.show?.title || 'No show set';
}

export interface EmptyStage {
  title: string;
  text: string;
  /** Words that lead to the row, and the words after them. */
  row: { before: string; label: string; after: string } | null;
  invite: boolean;
  stationKeyNote: string | null;
}

/** What the stage says with nobody on it. */
export function emptyStage(view: DeskSnapshot, row: readonly Strip[] | null, invitations: boolean, stationKey: boolean): EmptyStage {
  const desk = view.desk;
  if (desk?.reachable !== true) {
    return { title: 'No desk', text: desk?.error || 'Waiting for the control plane.', row: null, invite: false, stationKeyNote: null };
  }
  const waiting = (row ?? []).filter((strip) => strip.kind === 'source');
  const only = waiting.length === 1 ? (waiting[0]?.source ?? null) : null;
  if (waiting.length > 0) {
    let who: string;
    if (only?.role === 'source') who = `${only.name} is standing by from their own studio`;
    else if (only !== null) who = `${only.name} has joined and waits`;
    else who = `${waiting.length} people have joined and wait`;
    return {
      title: 'Nobody is on air',
      text: '',
      row: { before: `${who} under `, label: 'Not on air', after: ', below. Press their number, 1 to 5, to put them on air.' },
      invite: false,
      stationKeyNote: null,
    };
  }
  return {
    title: 'Nobody is in the room yet',
    text: 'People appear here when they join: send a guest an invitation, or join yourself with your own microphone link. Then press their number, 1 to 5, to put them on air.',
    row: null,
    invite: invitations,
    stationKeyNote: stationKey
      ? 'This window is signed in with the station key, which has no microphone of its own: to join yourself, sign out (your name, top right) and sign in as yourself.'
      : null,
  };
}

export interface SoloNote {
  title: string;
  text: string;
  button: string;
}

/** The stage's note at Solo, when nothing else stands there and the desk answers. */
export function soloNote(view: DeskSnapshot, effective: Step, nextPanel: boolean, ownLinkBox: boolean): SoloNote | null {
  if (effective !== 'solo' || nextPanel || ownLinkBox || view.desk?.reachable !== true) return null;
  const show = view.step?.show?.name;
  const runs = show ? `${show} runs at ${stepLabel('solo')}.` : `The station runs at ${stepLabel('solo')}.`;
  return {
    title: 'Just you on this show',
    text: `${runs} Guests, callers and the screener’s seat are switched off, so nobody can arrive unannounced.`,
    button: 'Move up a step…',
  };
}
