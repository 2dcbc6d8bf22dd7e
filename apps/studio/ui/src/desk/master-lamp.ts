// The master lamp and the line under it: the one place a presenter looks to
// know whether listeners hear them. The lamp only speaks for the desk while
// the window can see it; once the event stream is down, an old snapshot's
// "On air" would be a guess, so the lamp says that the desk cannot be seen.

import type { LinkState } from '../core/studio-events';
import { AUTOMATION_EXPLANATION, LAMP_CHIPS, lampState, openCount, reworded, type Chip, type LitState } from '../core/chips';
import { clockMinutes, clockSeconds } from '../core/desk-time';
import { firstName, possessive, type DeskSnapshot } from './desk-view';
import type { KeptPlace } from './kept-place';
import { behindPhrase } from '../core/listener-delay';

export type LampState = 'unseen' | LitState;

export interface Lamp {
  state: LampState;
  chip: Chip;
  /** Shown under the lamp's tooltip while automation holds the air. */
  explanation: string | null;
  line: string;
}

/** A reason as the end of a sentence, whether or not the station ended it with a full stop. */
function asSentence(reason: string): string {
  return /[.!?]$/.test(reason) ? reason : `${reason}.`;
}

/** The same with a capital first letter, to stand at the start of the line. */
function opening(reason: string): string {
  const sentence = asSentence(reason);
  return sentence.charAt(0).toUpperCase() + sentence.slice(1);
}

function unseen(view: DeskSnapshot | null, link: LinkState, linkWhy: string, asOf: number | null): Lamp {
  const lost = link === 'lost';
  const chip = reworded('not connected', lost ? 'Not connected' : 'Connecting');
  let line: string;
  if (view === null) {
    line = lost && linkWhy !== '' ? `${opening(linkWhy)} The desk shows once it answers.` : 'Waiting for the control plane.';
  } else if (lost) {
    const shown = asOf === null ? 'what it shows may be out of date' : `it shows the studio as of ${clockSeconds(asOf)}`;
    line = `${opening(linkWhy || 'the link to the control plane is lost')} This window cannot see the desk: ${shown}.`;
  }
  else line = 'Connecting to the control plane. What the desk shows may be out of date.';
  return { state: 'unseen', chip, explanation: null, line };
}

export function lampLine(view: DeskSnapshot, kept: KeptPlace | null): string {
  const desk = view.desk;
  if (desk?.reachable !== true) return `The desk is not answering: ${desk?.error || 'no reason given'}`;
  const n = openCount(view);
  if (view.mode === 'auto') {
    if (kept?.covered) {
      const whose = possessive(firstName(kept.name, kept.identity));
      return `Automation holds the air · ${whose} place is kept until ${clockMinutes(kept.until_ms)}`;
    }
    return `Automation holds the air · ${n} open to the room · listeners hear the log, ${behindPhrase(view)}`;
  }
  if (desk.playout.connected) return `${n} on air · listeners ${behindPhrase(view)}`;
  return `Room alive · ${n} open to the room · listeners hear nothing of it`;
}

/**
 * The lamp as it stands: the link first, then the desk itself. `asOf` is
 * when the snapshot was taken, on this computer's clock.
 */
export function masterLamp(
  view: DeskSnapshot | null,
  link: LinkState,
  linkWhy: string,
  kept: KeptPlace | null,
  asOf: number | null = null,
): Lamp {
  if (view === null || link !== 'live') return unseen(view, link, linkWhy, asOf);
  const state = lampState(view);
  return {
    state,
    chip: LAMP_CHIPS[state],
    explanation: state === 'auto' ? AUTOMATION_EXPLANATION : null,
    line: lampLine(view, kept),
  };
}
