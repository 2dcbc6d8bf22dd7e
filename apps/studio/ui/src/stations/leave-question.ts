// The question asked before a window leaves a station whose desk may be on
// air: leaving changes nothing at the station, but nobody here controls it
// any more.

import type { Snapshot } from '../core/snapshot';

export interface LeaveWords {
  heading: string;
  lead: string;
  lines: [string, string];
  live: boolean;
}

export interface LeaveSituation {
  view: Snapshot | null;
  link: string;
  preparing: boolean;
  /** The display name of this window's station. */
  station: string;
}

function reachableAndPlaying(view: Snapshot): boolean {
  const desk = view['desk'] as { reachable?: unknown; playout?: { connected?: unknown } } | undefined;
  return desk?.reachable === true && desk.playout?.connected === true;
}

/** The words of the leave question, or null when nothing needs asking. */
export function leaveWords({ view, link, preparing, station }: LeaveSituation): LeaveWords | null {
  if (preparing) return null;
  const stay = `This window stops controlling it. Nobody here can mute, dump or take a call on ${station} until you switch back.`;
  if (!view || link !== 'live') {
    return {
      heading: `Leave ${station}?`,
      lead: `This window cannot see ${station}’s desk, so it cannot tell whether a show is on air.`,
      lines: ['If a show is on, it stays on. Switching changes nothing there.', stay],
      live: false,
    };
  }
  const open = (view.sources ?? []).filter((source) => source.on_air && !source.mute).length;
  const screening = (view.callers ?? []).filter((caller) => caller.state === 'screening');
  if (open === 0 && screening.length === 0) return null;
  let callers = '';
  if (screening.length === 1) {
    const caller = screening[0];
    callers = `${caller?.name_on_air || caller?.name} is in screening.`;
  } else if (screening.length > 1) {
    callers = `${screening.length} callers are in screening.`;
  }
  if (open === 0) {
    return {
      heading: `Leave ${station}?`,
      lead: `${callers.slice(0, -1)} on ${station}.`,
      lines: ['They stay in screening. Switching changes nothing there.', stay],
      live: true,
    };
  }
  const onAir = reachableAndPlaying(view);
  const strips = open === 1 ? 'strip is' : 'strips are';
  const state = onAir ? 'is on air' : 'has its room open';
  return {
    heading: onAir ? `Leave ${station} while it is on air?` : `Leave ${station} while its room is open?`,
    lead: `${station} ${state}: ${open} ${strips} open on the desk.${callers ? ` ${callers}` : ''}`,
    lines: [`${onAir ? 'It stays on air.' : 'The room stays open.'} Switching changes nothing there.`, stay],
    live: true,
  };
}
