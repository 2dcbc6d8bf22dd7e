// The playout panel: whether the playout engine takes the desk into the
// programme, for how long, and what to do when it does not.

import { CHIPS, type Chip } from '../core/chips';
import { duration } from '../core/desk-time';
import type { DeskSnapshot } from './desk-view';

export const PLAYOUT_ENGINE = 'Liquidsoap 2.5';

export interface DefaultLoop {
  chip: Chip;
  text: string;
  explanation: string;
}

export interface PlayoutPanel {
  title: string;
  label: string;
  chip: Chip;
  text: string;
  /** What the presenter should know while playout is down. */
  advice: string | null;
  /** The Restart playout button is offered. */
  restart: boolean;
  defaultLoop: DefaultLoop | null;
  note: string;
}

const DEFAULT_LOOP: DefaultLoop = {
  chip: CHIPS['default loop'],
  text: 'on the stream',
  explanation:
    'Listeners hear the loop Tarnwell ships, because this station has no fallback files of its own. Put some music in the station’s fallback folder and it takes over within seconds.',
};

export function playoutPanel(view: DeskSnapshot): PlayoutPanel {
  const desk = view.desk;
  const shown = {
    title: 'Playout',
    label: PLAYOUT_ENGINE,
    defaultLoop: view.default_fallback === true ? DEFAULT_LOOP : null,
    note: 'Playout’s queue and hard posts are not shown here yet.',
  };
  if (desk?.reachable !== true) {
    return { ...shown, chip: CHIPS.fault, text: 'the desk is not answering', advice: null, restart: false };
  }
  const { connected, for_ms } = desk.playout;
  if (connected) {
    const auto = view.mode === 'auto';
    const text = `${auto ? 'Auto · the log · ' : ''}SRT connected ${duration(for_ms ?? 0)}`;
    return { ...shown, chip: auto ? CHIPS['on air'] : CHIPS.standby, text, advice: null, restart: false };
  }
  const lost = for_ms === null ? 'never connected' : `SRT link lost ${duration(for_ms)} ago`;
  return {
    ...shown,
    chip: CHIPS['playout down'],
    text: `${lost} · room alive`,
    advice: 'Listeners hear nothing of the room. Restart playout to bring them back.',
    restart: true,
  };
}
