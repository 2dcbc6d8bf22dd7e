// What the desk says once the station has answered: the words of a success,
// and the "Not done" note of a failure in the station's own sentence.

import { CommandError } from '../core/station-errors';
import type { AfterSuccess, DeskNote } from './dispatch';
import { NOTE_MS } from './dispatch';
import { firstName, hasAutomation, type DeskSnapshot } from './desk-view';

/** "Maya", "Maya and Tom", "Maya, Tom and Lee". */
export function namesList(names: readonly string[]): string {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}

/** Who keeps the air now, in one sentence. */
export function whoKeepsTheAir(view: DeskSnapshot | null): string {
  const onAir = (view?.sources ?? []).filter((source) => source.on_air).map((s) => firstName(s.name, s.identity));
  if (onAir.length > 0) return `${namesList(onAir)} ${onAir.length === 1 ? 'keeps' : 'keep'} the air.`;
  if (view?.mode === 'auto') return 'Automation holds the air.';
  if (view !== null && !hasAutomation(view)) return 'Listeners hear the fallback.';
  return 'Nobody is on air.';
}

/** Whether the answer of a successful request is a studio snapshot to apply. */
export function answersWithSnapshot(then: AfterSuccess): boolean {
  return then.kind === 'apply' || then.kind === 'pass-ended';
}

function good(title: string, message: string): DeskNote {
  return { tone: 'good', title, message, ms: NOTE_MS };
}

/**
 * The note after a success, or null when the desk itself shows the change.
 * `answer` is the station's answer; `ownLinkBox` says whether the box that
 * offers a new microphone link would now show.
 */
export function successNote(then: AfterSuccess, answer: unknown, ownLinkBox: boolean): DeskNote | null {
  switch (then.kind) {
    case 'apply':
      return null;
    case 'restarting': {
      const words = (answer as { words?: unknown } | null)?.words;
      return good('Playout is restarting', typeof words === 'string' ? words : '');
    }
    case 'pass-ended':
      if (then.own) {
        const again = ownLinkBox ? ' Join with my microphone… makes the link again.' : '';
        const view = answer as DeskSnapshot | null;
        return good(
          'You have left the room',
          `You are off air and your microphone link is closed. ${whoKeepsTheAir(view)}${again}`,
        );
      }
      return good(
        'Pass ended',
        `${then.first} is out of the room and their link no longer works. Send a new invitation if they are to come back.`,
      );
    case 'disconnected':
      return good(
        `${then.first} is disconnected`,
        'Their key is turned away for the rest of today’s show, so software that reconnects by itself stays out. Let them back in, or end the key, in Settings › Own studios.',
      );
  }
}

export interface Failure {
  note: DeskNote;
  /** The station may have switched this window to preparing: read the session record again. */
  rereadSession: boolean;
}

export function commandFailure(failure: unknown): Failure {
  const message = failure instanceof Error ? failure.message : String(failure);
  return {
    note: { tone: 'warning', title: 'Not done', message, ms: NOTE_MS },
    rereadSession: failure instanceof CommandError && failure.status === 409,
  };
}
