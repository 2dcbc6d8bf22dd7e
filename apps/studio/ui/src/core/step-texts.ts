// The words of the step control and the step menu: what the step is, who may
// change it, and what a change would do, said before it is done.

import type { Caller, Snapshot, Source, StepRecord } from './snapshot';
import { STEPS, stepLabel, stepOf, stepPlace, type Step } from './steps';
import { hoursMinutes } from './clock-time';

const THE_PRESENTER = 'the show’s presenter';

export function controlTitle(record: StepRecord | undefined): string {
  const show = record?.show;
  if (!show) return 'No show has been on air yet: the studio shows everything';
  return record.on_air ? `The step of ${show.name}` : `No show is on air: the step of ${show.name}, the show last on air`;
}

export function controlLabel(step: Step): string {
  return `Step: ${stepLabel(step)}, ${stepPlace(step)} of 4. Change the step`;
}

export function menuHeading(record: StepRecord | undefined): string {
  const show = record?.show;
  if (!show) return 'Step';
  return record.on_air ? `Step for ${show.name}` : `Step from ${show.name}`;
}

/** The menu's explanation; with no show yet it points at the Schedule tab. */
export interface Explanation {
  text: string;
  schedule?: { label: string; after: string };
}

export function menuExplanation(record: StepRecord | undefined, presenter: string | null, zone: string): Explanation {
  const show = record?.show;
  if (!record || !show) {
    return {
      text: 'Steps belong to a show, and no show has been on air yet, so the studio shows everything and there is no step to change. Make a show and give it an episode on the ',
      schedule: {
        label: 'Schedule',
        after: ' tab: a new show starts at Solo, and its step applies while it is on air.',
      },
    };
  }
  const step = stepLabel(stepOf(record.step));
  if (!record.may_change) {
    const where = record.on_air
      ? `On air now, at ${step}. `
      : `No show is on air; the station keeps ${show.name}’s step, ${step}. `;
    return {
      text: `${where}${presenter ?? 'The show’s presenter'}, a producer or an admin can change the step. You can look at the whole studio without changing anything.`,
    };
  }
  if (record.on_air) {
    return {
      text: 'On air now. A step shows the parts of the studio this show uses and switches the rest off, so nothing can wait unseen.',
    };
  }
  const next = record.next;
  const until = next
    ? ` until ${next.name} starts at ${hoursMinutes(next.start_ms, zone)}, which runs at ${stepLabel(stepOf(next.step))}`
    : '';
  return { text: `No show is on air. The station keeps the step of the show last on air${until}. A change here changes ${show.name}.` };
}

/** Why the step choices cannot be used, or null when they can. */
export function lockedTitle(record: StepRecord | undefined, presenter: string | null): string | null {
  const show = record?.show;
  if (!record || !show) {
    return 'Locked until a show has been on air: make a show with an episode on the Schedule tab (⌃5), and its step can be changed here.';
  }
  if (record.may_change) return null;
  return `Locked: only ${presenter ?? THE_PRESENTER}, a producer or an admin can change ${show.name}’s step.`;
}

/** What moving from one step to another does, said before it is confirmed. */
export interface StepChange {
  heading: string;
  lines: string[];
  ending: string;
}

const UP: Record<Exclude<Step, 'solo'>, string[]> = {
  guests: [
    'Invite someone… appears on the desk, and a guest can join by link.',
    'The Not on air row and talkback appear.',
  ],
  callers: [
    'The call-in page opens: listeners can call from now.',
    'Callers wait in a new panel on the desk, and Dump comes on.',
  ],
  full: [
    'The Screener tab opens, and its seat can be taken.',
    'The picture can be switched, and the next DJ can be invited.',
  ],
};

const STAYS_OFF: Partial<Record<Step, string>> = {
  guests: 'Call-in stays closed. The screener’s seat, the picture and the handover stay off.',
  callers: 'The screener’s seat, the picture and the handover stay off.',
};

/** "A", "A and B", "A, B and C". */
function listed(names: string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
}

function waitingLine(callers: Caller[]): string | null {
  // Callers are named as the desk names them: by the name they go on air under.
  const waiting = callers.filter((caller) => caller.slot === null).map((caller) => caller.name_on_air || caller.name);
  if (waiting.length === 0) return null;
  const verb = waiting.length === 1 ? ' is waiting' : ' are waiting';
  return `${listed(waiting)}${verb}: they are told the lines have closed.`;
}

function staysLine(sources: Source[], to: Step): string | null {
  const below = (step: Step) => stepPlace(to) < stepPlace(step);
  const stays = sources.flatMap((source) => {
    if (source.role === 'caller' && below('callers')) {
      return [`${source.caller?.name_on_air || source.name} stays on strip ${source.slot} until you drop the call`];
    }
    if ((source.role === 'guest' && below('guests')) || (source.role === 'dj' && below('full'))) {
      return [`${source.name} stays until you end their pass`];
    }
    return [];
  });
  return stays.length === 0 ? null : `${stays.join(', and ')}. Nobody new can join.`;
}

export function stepChange(from: Step, to: Step, view: Snapshot): StepChange {
  const onAir = view.step?.on_air === true;
  const show = view.step?.show?.name ?? '';
  const lines: string[] = [];
  if (stepPlace(to) > stepPlace(from)) {
    for (const step of STEPS.slice(stepPlace(from), stepPlace(to))) {
      if (step !== 'solo') lines.push(...UP[step]);
    }
    const off = STAYS_OFF[to];
    if (off) lines.push(off);
  } else {
    const leaves = (step: Step) => stepPlace(from) >= stepPlace(step) && stepPlace(to) < stepPlace(step);
    if (leaves('full')) {
      lines.push(
        'The Screener tab closes, and its seat cannot be taken. The picture is held on the slate, and the handover goes off.',
      );
    }
    if (leaves('callers')) {
      lines.push('The call-in page says the lines are closed.');
      const waiting = onAir ? waitingLine(view.callers ?? []) : null;
      if (waiting) lines.push(waiting);
    }
    if (leaves('guests')) lines.push('Invite someone… and the Not on air row go: no guest can join by link.');
    const stays = onAir ? staysLine(view.sources ?? [], to) : null;
    if (stays) lines.push(stays);
    if (leaves('callers')) lines.push('Dump goes off.');
  }
  return {
    heading: `Moving to ${stepLabel(to)}${onAir ? ', at once' : ''}:`,
    lines,
    ending: `Saved to ${show}. Each show keeps its own step.`,
  };
}
