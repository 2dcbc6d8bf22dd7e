// Whether listeners hear the room, and the chip each strip shows for it. A source that is on air only reaches listeners when playout
// takes the desk into the programme and automation does not hold the air;
// otherwise it is merely open to the room, and says so.

import { CHIPS, type Chip } from '../core/chips';
import type { DeskSnapshot, DeskSource } from './desk-view';

/** Playout is up for the desk: the desk answers and playout takes it into the programme. */
export function playoutUp(view: DeskSnapshot): boolean {
  return view.desk?.reachable === true && view.desk.playout.connected;
}

/** A caller the screener sent to the desk whom the presenter has not yet taken. */
export function sentNotTaken(source: DeskSource): boolean {
  return source.role === 'caller' && source.caller?.sent === true && source.caller.taken !== true;
}

/** The chip of an occupied strip. */
export function sourceChip(source: DeskSource, reaches: boolean): Chip {
  if (source.on_air) {
    if (source.mute) return CHIPS.muted;
    return reaches ? CHIPS['on air'] : CHIPS.open;
  }
  if (source.cue) return CHIPS.cue;
  if (sentNotTaken(source)) return CHIPS.ready;
  return CHIPS.standby;
}

/** The chip of a strip nobody holds: it waits for someone while playout is up. */
export function emptyStripChip(view: DeskSnapshot): Chip {
  return view.desk?.playout.connected === true ? CHIPS.standby : CHIPS['playout down'];
}
