// The desk's features and the lowest step each comes on at. A step shows
// only the parts of the studio a show uses, so that nothing can wait unseen;
// showing everything draws the rest switched off, and never switches them on.

import { stepLabel, stepPlace, type Step } from '../core/steps';
import type { DeskAction } from './actions';
import type { DeskSnapshot } from './desk-view';

export type Feature =
  | 'screener-tab'
  | 'not-on-air-row'
  | 'invite'
  | 'invite-dj'
  | 'delay-panel'
  | 'dump'
  | 'screener-button'
  | 'picture'
  | 'handover'
  | 'talk-rule'
  | 'talk-screener';

export const LOWEST_STEP: Readonly<Record<Feature, Step>> = {
  'screener-tab': 'full',
  'not-on-air-row': 'guests',
  invite: 'guests',
  'invite-dj': 'full',
  'delay-panel': 'callers',
  dump: 'callers',
  'screener-button': 'full',
  picture: 'full',
  handover: 'full',
  'talk-rule': 'guests',
  'talk-screener': 'full',
};

export function reaches(step: Step, lowest: Step): boolean {
  return stepPlace(step) >= stepPlace(lowest);
}

/**
 * How a feature is drawn: "on"; "off" when only showing everything brings it
 * into view, so it is drawn switched off; or "hidden".
 */
export type FeatureState = 'on' | 'off' | 'hidden';

export function featureState(feature: Feature, inForce: Step, effective: Step): FeatureState {
  const lowest = LOWEST_STEP[feature];
  if (reaches(inForce, lowest)) return 'on';
  return reaches(effective, lowest) ? 'off' : 'hidden';
}

export { offAt } from '../core/steps';

/** The title of a feature drawn switched off, saying when it comes on; null where none is given. */
export function offTitle(feature: Feature, step: Step): string | null {
  const at = stepLabel(step);
  switch (feature) {
    case 'dump':
      return `Dump is off at ${at}. It comes on at Callers.`;
    case 'handover':
      return `The handover is off at ${at}. It comes on at Full.`;
    case 'talk-screener':
      return `Talk to the screener is off at ${at}. It comes with Full.`;
    case 'picture':
      return `The picture is held on the slate at ${at}. Switching it comes with Full.`;
    default:
      return null;
  }
}

/** The kinds of action a step refuses, each told once per page load. */
export type StepOffKind = 'dump' | 'drop' | 'take-caller' | 'screener-tab' | 'talk-screener' | 'handover' | 'picture';

export interface StepOffNote {
  kind: StepOffKind;
  title: string;
  message: string;
}

/** The step note of a refused action; taking a caller at Full is refused without one. */
export function stepOffNote(kind: StepOffKind, step: Step): StepOffNote | null {
  const at = stepLabel(step);
  const runs = `This show runs at ${at}, so`;
  switch (kind) {
    case 'dump':
      return { kind, title: `Dump is off at ${at}`, message: `${runs} there is nothing for Dump to do. It comes on at Callers.` };
    case 'drop':
      return { kind, title: `Drop is off at ${at}`, message: `${runs} there is no caller to drop. Call-in comes with Callers.` };
    case 'take-caller':
      if (step === 'full') return null;
      return { kind, title: `Taking a caller is off at ${at}`, message: `${runs} the lines are closed. Call-in comes with Callers.` };
    case 'screener-tab':
      return {
        kind,
        title: `The Screener tab is off at ${at}`,
        message: `${runs} nobody is on the phones. The Screener tab comes with Full.`,
      };
    case 'talk-screener':
      return {
        kind,
        title: `Talk to the screener is off at ${at}`,
        message: `${runs} the screener’s seat is empty. It comes with Full.`,
      };
    case 'handover':
      return {
        kind,
        title: `The handover is off at ${at}`,
        message: `${runs} there is no next DJ to hand over to. It comes on at Full.`,
      };
    case 'picture':
      return {
        kind,
        title: `The picture is held on the slate at ${at}`,
        message: `${runs} the slate holds the picture. Switching it comes with Full.`,
      };
  }
}

/** A caller holds a strip or is on air, so there is someone Drop can reach at any step. */
function callerReachable(view: DeskSnapshot | null): boolean {
  return (view?.callers ?? []).some((c) => c.slot !== null || c.on_air);
}

/**
 * Which step rule refuses this action, or null when the step allows it.
 * Releases always pass: whatever a press began must be allowed to end.
 */
export function stepRefusal(action: DeskAction, inForce: Step, effective: Step, view: DeskSnapshot | null): StepOffKind | null {
  const what = action.type === 'arm' ? action.what : action.type;
  switch (what) {
    case 'dump':
      return reaches(inForce, 'callers') ? null : 'dump';
    case 'drop':
      return reaches(inForce, 'callers') || callerReachable(view) ? null : 'drop';
    case 'talk-seat':
      return action.type === 'talk-seat' && action.held && !reaches(inForce, 'full') ? 'talk-screener' : null;
    case 'handover':
      return reaches(inForce, 'full') ? null : 'handover';
    case 'picture':
      return reaches(inForce, 'full') ? null : 'picture';
    case 'take-caller':
      // The step in force decides: showing everything lets the presenter
      // look at the whole studio, and must not close the lines on them.
      return inForce === 'callers' ? null : 'take-caller';
    case 'screen-talk':
      return action.type === 'screen-talk' && action.held && !reaches(inForce, 'full') ? 'screener-tab' : null;
    case 'send':
    case 'back':
    case 'release-place':
    case 'focus-name':
      // The Screener tab shown only because the window shows everything
      // draws its air buttons off, and their keys say why.
      return reaches(inForce, 'full') ? null : 'screener-tab';
    case 'tab':
      return action.type === 'tab' && (action.tab === 'screener' || action.tab === 'chat') && effective !== 'full'
        ? 'screener-tab'
        : null;
    default:
      return null;
  }
}
