// The screener's actions as the studio's key handler and the screener's
// buttons name them. The frame hands each of these to `performScreenerAction`
// once the dispatcher has let it through.

import { screener, type ChatMode } from './screener-state.svelte';

export type ScreenerAction =
  | { type: 'queue-move'; delta: number }
  | { type: 'queue-jump'; n: number }
  | { type: 'screen-talk'; held: boolean }
  | { type: 'send' | 'back' | 'release-place' | 'focus-name' | 'influx' }
  | { type: 'mode'; mode: ChatMode };

export const SCREENER_ACTIONS: readonly ScreenerAction['type'][] = [
  'queue-move',
  'queue-jump',
  'screen-talk',
  'send',
  'back',
  'release-place',
  'focus-name',
  'mode',
  'influx',
];

export function performScreenerAction(action: ScreenerAction): void {
  switch (action.type) {
    case 'queue-move':
      screener.queueMove(action.delta);
      return;
    case 'queue-jump':
      screener.queueJump(action.n);
      return;
    case 'screen-talk':
      screener.screenTalk(action.held);
      return;
    case 'send':
      screener.send();
      return;
    case 'back':
      screener.back();
      return;
    case 'release-place':
      screener.releasePlace();
      return;
    case 'focus-name':
      screener.focusName();
      return;
    case 'mode':
      screener.mode(action.mode);
      return;
    case 'influx':
      screener.influx();
      return;
  }
}
