// The profanity delay panel: how much audio the desk holds back from
// listeners, whether Dump would protect the presenter now, and how far the
// delay has filled again after a dump.

import type { Armed } from '../core/held.svelte';
import type { Step } from '../core/steps';
import { CHIPS, reworded, type Chip } from '../core/chips';
import { clockSeconds, tenths } from '../core/desk-time';
import { featureState, offAt, offTitle } from './desk-steps';
import type { DeskSnapshot } from './desk-view';
import { armableLabel } from './two-press';

/** The length of the arc's whole stroke, in drawing units. */
export const ARC_LENGTH = 125.7;

export interface DelayArc {
  /** How much of the stroke to draw. */
  drawn: number;
  /** Rebuilding after a dump: listeners are not protected yet. */
  warning: boolean;
  /** The seconds held, in the arc's middle. */
  centre: string;
}

export interface DelayPanel {
  /** The panel's heading when it has no chip. */
  heading: string | null;
  chip: Chip | null;
  /** The time of the last dump, beside the Dumped chip. */
  dumpedAt: string | null;
  text: string;
  arc: DelayArc | null;
  /** Dump has something to throw away: the delay is on and holds audio. */
  dumpHasAudio: boolean;
}

export function delayPanel(view: DeskSnapshot): DelayPanel {
  const delay = view.desk?.delay ?? null;
  if (delay === null) {
    return { heading: 'Delay', chip: null, dumpedAt: null, text: 'unknown · the desk is not answering', arc: null, dumpHasAudio: false };
  }
  const { target_ms: target, delay_ms: held } = delay;
  if (target === 0) {
    return { heading: 'Delay off', chip: null, dumpedAt: null, text: 'nothing is delayed', arc: null, dumpHasAudio: false };
  }
  const afterDump = delay.rebuilding && delay.dumps > 0;
  const arc: DelayArc = {
    drawn: ARC_LENGTH * Math.min(1, Math.max(0, held) / target),
    warning: afterDump,
    centre: tenths(held),
  };
  const shown = { arc, dumpHasAudio: held > 0 };
  if (afterDump) {
    const dumpedAt = delay.dumped_at_ms === null ? null : clockSeconds(delay.dumped_at_ms);
    return { ...shown, heading: null, chip: CHIPS.dumped, dumpedAt, text: `rebuilding · ${tenths(held)} s held` };
  }
  if (delay.rebuilding) {
    return {
      ...shown,
      heading: null,
      chip: reworded('delay', 'Delay building'),
      dumpedAt: null,
      text: `${tenths(held)} of ${tenths(target)} s held · Dump throws it away`,
    };
  }
  return { ...shown, heading: `Delay ${tenths(target)} s`, chip: null, dumpedAt: null, text: `full · ${tenths(held)} s held` };
}

export interface DumpButton {
  label: string;
  keys: string;
  /** It looks live: pressing it would throw audio away. */
  live: boolean;
  /** "off at {Step}" while only showing everything brings it into view. */
  off: string | null;
  title: string | null;
}

/** The Dump button: live only when the delay holds audio and the step in force allows Dump. */
export function dumpButton(panel: DelayPanel, inForce: Step, effective: Step, armed: Armed | null, now: number): DumpButton {
  const allowed = featureState('dump', inForce, effective) === 'on';
  return {
    label: armableLabel('Dump', 'dump', armed, now),
    keys: 'Del Del',
    live: allowed && panel.dumpHasAudio,
    off: allowed ? null : offAt(inForce),
    title: allowed ? null : offTitle('dump', inForce),
  };
}
