// The Screener tab's message slot: the one message that applies first, from
// the window's own note down to the newest screener notice. In a preparing
// window the actions that change the air are left out.

import { clockSeconds } from '../core/desk-time';
import { possessive } from '../core/names';
import type { Tone } from '../core/notes.svelte';
import type { QueueCaller } from '../core/snapshot';
import { declinedSentence, messageName } from './caller-words';

/** How long a screener notice stays in the slot, in station time. */
export const NOTICE_MS = 20_000;

export type SlotAct =
  | { do: 'influx'; label: 'Turn it off'; keys: 'G G' }
  | { do: 'talk-seat'; label: string; keys: '⌃T' }
  | { do: 'release-place'; identity: string; label: 'Let the place go'; keys: '⇧ C' }
  | { do: 'send-again'; identity: string; label: string; keys: 'P' };

export interface SlotMessage {
  tone: Tone;
  title: string;
  message: string;
  acts: SlotAct[];
}

export interface Notice {
  id: string;
  surface: string;
  at_ms: number;
  tone: string;
  title: string;
  message: string;
}

export interface SlotInputs {
  note: { tone: Tone; title: string; message: string } | null;
  influx: { on: boolean; since_ms: number | null };
  callers: readonly QueueCaller[];
  notices: readonly Notice[];
  dismissed: ReadonlySet<string>;
  presenter: string;
  stationTime: number;
  preparing: boolean;
}

const TONES: readonly string[] = ['good', 'warning', 'serious', 'plain'];

function talkAct(presenter: string): SlotAct {
  return { do: 'talk-seat', label: `Tell ${presenter} · hold`, keys: '⌃T' };
}

function message(tone: Tone, title: string, text: string, acts: SlotAct[], preparing: boolean): SlotMessage {
  // Turning influx off changes nothing on air, so a preparing window keeps it.
  return { tone, title, message: text, acts: preparing ? acts.filter((act) => act.do === 'influx') : acts };
}

function newestNotice(inputs: SlotInputs): Notice | null {
  let newest: Notice | null = null;
  for (const notice of inputs.notices) {
    if (notice.surface !== 'screener' || inputs.dismissed.has(notice.id)) continue;
    if (inputs.stationTime - notice.at_ms >= NOTICE_MS) continue;
    if (newest === null || notice.at_ms > newest.at_ms) newest = notice;
  }
  return newest;
}

export function slotMessage(inputs: SlotInputs): SlotMessage | null {
  const { presenter, preparing } = inputs;
  if (inputs.note !== null) return { ...inputs.note, acts: [] };
  if (inputs.influx.on) {
    const since = inputs.influx.since_ms === null ? 'now' : clockSeconds(inputs.influx.since_ms);
    return message(
      'warning',
      `Influx mode on since ${since}`,
      'One press, five settings (ADR-0068): accounts only, 24 h old, slow mode 10 s, every new chatter held, links for trusted chatters only. The undo is the same key.',
      [{ do: 'influx', label: 'Turn it off', keys: 'G G' }, talkAct(presenter)],
      preparing,
    );
  }
  const gone = inputs.callers.findIndex((caller) => caller.dropped_ms !== null);
  const lost = inputs.callers[gone];
  if (lost !== undefined && lost.dropped_ms !== null) {
    const name = messageName(lost);
    const ordinal = lost.ordinal ?? gone + 1;
    return message(
      'warning',
      `${possessive(name)} link dropped at ${clockSeconds(lost.dropped_ms)}`,
      `Their place in the queue is held for 5 min; if they call in again they come back as number ${ordinal}. ${presenter} has not been told.`,
      [{ do: 'release-place', identity: lost.identity, label: 'Let the place go', keys: '⇧ C' }, talkAct(presenter)],
      preparing,
    );
  }
  const declined = inputs.callers.find((caller) => caller.declined && caller.dropped_ms === null);
  if (declined !== undefined) {
    const name = messageName(declined);
    return message(
      'warning',
      `${presenter} is not taking callers`,
      declinedSentence(declined, `${presenter} declined `),
      [{ do: 'send-again', identity: declined.identity, label: `Send ${name} again`, keys: 'P' }, talkAct(presenter)],
      preparing,
    );
  }
  const notice = newestNotice(inputs);
  if (notice === null) return null;
  const tone = TONES.includes(notice.tone) ? (notice.tone as Tone) : 'plain';
  return { tone, title: notice.title, message: notice.message, acts: [] };
}
