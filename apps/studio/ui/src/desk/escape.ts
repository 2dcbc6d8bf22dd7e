// What Escape does when no field, dialog or armed action claims it: the
// first thing in this chain that applies. On the Desk tab it acts on the
// message the attention slot shows, and in a preparing window it never does
// anything there that would change the air.

import type { Tab } from '../core/navigation.svelte';
import type { AttentionAct, AttentionMessage } from './attention';
import type { DeskSnapshot } from './desk-view';

export type EscapeAct =
  | { do: 'clear-step-note' }
  | { do: 'clear-note' }
  | { do: 'clear-chat-toast' }
  | { do: 'attention'; act: AttentionAct }
  | { do: 'clear-cue' }
  | { do: 'schedule-close' }
  | { do: 'dismiss-notice'; id: string }
  | { do: 'nothing' };

export interface EscapeInputs {
  tab: Tab;
  preparing: boolean;
  stepNote: boolean;
  note: boolean;
  /** A chat toast is showing and has not expired. */
  chatToast: boolean;
  /** The attention slot's message as shown. */
  attention: AttentionMessage | null;
  /** A cued cart sounds and is not stopping. */
  cuedCart: boolean;
  view: DeskSnapshot | null;
  dismissed: ReadonlySet<string>;
}

/** The newest notice of a tab that has not been dismissed. */
export function newestNotice(view: DeskSnapshot | null, tab: Tab, dismissed: ReadonlySet<string>): string | null {
  let newest: { id: string; at_ms: number } | null = null;
  for (const notice of view?.notices ?? []) {
    if (notice.surface !== tab || dismissed.has(notice.id)) continue;
    if (newest === null || notice.at_ms > newest.at_ms) newest = notice;
  }
  return newest?.id ?? null;
}

export function escapeAct(inputs: EscapeInputs): EscapeAct {
  if (inputs.stepNote) return { do: 'clear-step-note' };
  if (inputs.note) return { do: 'clear-note' };
  if (inputs.chatToast) return { do: 'clear-chat-toast' };
  const shown = inputs.attention?.escape ?? null;
  if (inputs.tab === 'desk' && shown !== null && !(shown.air && inputs.preparing)) return { do: 'attention', act: shown.act };
  if (inputs.tab === 'carts' && !inputs.preparing && inputs.cuedCart) return { do: 'clear-cue' };
  if (inputs.tab === 'schedule') return { do: 'schedule-close' };
  const id = newestNotice(inputs.view, inputs.tab, inputs.dismissed);
  return id === null ? { do: 'nothing' } : { do: 'dismiss-notice', id };
}
