// The action record: what a key, a button or an attention-slot action asks
// for, before anyone has decided whether it may happen. Keys, buttons and
// messages all speak in these records so that one dispatcher performs them.

import type { Tab } from '../core/navigation.svelte';

/** The tabs the keys know; "chat" opens the Screener tab at its chat room. */
export type KeyTab = Tab | 'chat';

/** The actions that need a second press. */
export type ArmableWhat = 'dump' | 'drop' | 'fade-all' | 'end-pass' | 'disconnect' | 'restart-playout' | 'influx' | 'ban';

export type ChatMode = 'slow' | 'hold_new' | 'links_trusted';

export type ModerationReason = 'abuse' | 'spam' | 'off_topic' | 'illegal' | 'intimate_image' | 'other' | 'suspected_csam';

export type DeskAction =
  | { type: 'tab'; tab: KeyTab }
  | { type: 'arm'; what: ArmableWhat; identity?: string }
  | { type: 'disarm' }
  | { type: 'leave-field' }
  | { type: 'escape' }
  | { type: 'stations' }
  | { type: 'post' }
  | { type: 'end-show' }
  | { type: 'restart-playout' }
  | { type: 'dump' }
  | { type: 'drop' }
  | { type: 'end-pass'; identity: string }
  | { type: 'disconnect'; identity: string }
  | { type: 'talk-seat'; held: boolean }
  | { type: 'picture' }
  | { type: 'bank'; n: number }
  | { type: 'cart'; n: number }
  | { type: 'on' | 'cue' | 'mute'; slot: number }
  | { type: 'talk'; slot: number; held: boolean }
  | { type: 'take-caller' }
  | { type: 'handover' }
  | { type: 'cart-key' | 'cart-cue'; slot: number }
  | { type: 'cart-stop-last' | 'fade-all' | 'cart-enter' }
  | { type: 'cart-move'; dx: number; dy: number }
  | { type: 'queue-jump'; n: number }
  | { type: 'queue-move'; delta: number }
  | { type: 'screen-talk'; held: boolean }
  | { type: 'send' | 'back' | 'release-place' | 'focus-name' | 'influx' }
  | { type: 'mode'; mode: ChatMode }
  | {
      type:
        | 'ban'
        | 'release-all'
        | 'hide-all'
        | 'escalate'
        | 'pin'
        | 'pass'
        | 'mod-hide'
        | 'mod-timeout'
        | 'mod-leave'
        | 'mod-release'
        | 'acknowledge'
        | 'feature'
        | 'invite'
        | 'reply'
        | 'newest'
        | 'avatar-remove'
        | 'attachment-remove';
    }
  | { type: 'sor-then'; then: 'none' | 'timeout' | 'ban' }
  | { type: 'sor-reason'; reason: ModerationReason }
  | { type: 'sor-send' | 'sor-cancel' }
  | { type: 'week'; delta: number }
  | { type: 'today' }
  | { type: 'view'; view: 'day' | 'week' };

export type ActionType = DeskAction['type'];

// Everything here changes what listeners hear or who is in the room.
const AIR: ReadonlySet<ActionType> = new Set<ActionType>([
  'dump',
  'drop',
  'end-pass',
  'disconnect',
  'end-show',
  'restart-playout',
  'talk-seat',
  'cart',
  'picture',
  'on',
  'cue',
  'mute',
  'talk',
  'handover',
  'take-caller',
  'cart-key',
  'cart-cue',
  'cart-stop-last',
  'fade-all',
  'cart-enter',
  'screen-talk',
  'send',
  'back',
  'release-place',
  'focus-name',
]);

// Arming these is already a step towards the air; arming "influx" or "ban" is not.
const AIR_ARMS: ReadonlySet<ArmableWhat> = new Set<ArmableWhat>([
  'dump',
  'drop',
  'fade-all',
  'end-pass',
  'disconnect',
  'restart-playout',
]);

/** Whether an action changes the air, and so is refused in a preparing window. */
export function changesAir(action: DeskAction): boolean {
  return action.type === 'arm' ? AIR_ARMS.has(action.what) : AIR.has(action.type);
}

/** The release of a held key: the end of something a press began. */
export function isRelease(action: DeskAction): boolean {
  return 'held' in action && !action.held;
}
