// The words of the window mode control, its menu and the preparing banner.

import type { Mode, Whose } from '../core/window-mode.svelte';

const WORD: Record<Mode, string> = { live: 'Live', preparing: 'Preparing' };

export function modeWord(mode: Mode): string {
  return WORD[mode];
}

export function modeLabel(mode: Mode): string {
  return `This window: ${WORD[mode]}. Change it`;
}

export function modeTitle(mode: Mode): string {
  return mode === 'live'
    ? 'This window is live: it drives the desk'
    : 'This window is preparing: it shows the live desk and cannot change what is on air';
}

export const MODE_MENU_LEAD =
  'A studio window is Live or Preparing. Only a live window can change what is on air, so you can set up your own show in a preparing one while someone else’s is on air.';

export const MODE_CHOICE: Record<Mode, string> = {
  live: 'Drives the desk: its keys and buttons change what is on air',
  preparing: 'Shows the live desk without driving it, while you set up your own show',
};

/** What switching to a mode does, said before it is confirmed. */
export function modeChange(to: Mode, whose: Whose, show: string): { heading: string; lines: string[] } {
  if (to === 'preparing') {
    return {
      heading: 'Switching to Preparing:',
      lines: [
        'The desk, the carts and the callers stay in view, with their controls off: no key or button in this window changes what is on air.',
        'The Schedule tab, Settings, invitations, the chat and your show’s step work as usual.',
        'Only this window changes. Nothing changes on air.',
      ],
    };
  }
  const lines =
    whose === 'other'
      ? [
          `${show} is on air. This window’s keys and buttons will act on it at once: they put people on air, mute them, fire carts and end the show.`,
          'Switch when you are taking over the desk. To get your own show ready, keep preparing.',
        ]
      : whose === 'mine'
        ? [`${show} is on air. This window’s keys and buttons drive the desk.`]
        : ['No show is on air by the schedule. This window’s keys and buttons drive the desk.'];
  return { heading: 'Switching to Live:', lines };
}

/** The menu's two buttons once the other mode is chosen. */
export function modeButtons(from: Mode, busy: boolean): { keep: string; go: string } {
  if (from === 'preparing') return { keep: 'Keep preparing', go: busy ? 'Switching…' : 'Switch to Live' };
  return { keep: 'Stay live', go: busy ? 'Switching…' : 'Switch to Preparing' };
}

export interface BannerWords {
  title: string;
  message: string;
  button: string;
  /** The button opens the menu with Live chosen rather than switching at once. */
  asks: boolean;
}

export function bannerWords(whose: Whose, show: string): BannerWords {
  if (whose === 'mine') {
    return {
      title: `${show} is on air, and this window is still preparing.`,
      message: 'Switch it to Live to drive the desk.',
      button: 'Switch to Live',
      asks: false,
    };
  }
  if (whose === 'other') {
    return {
      title: 'This window is preparing.',
      message: `${show} is on air: follow it here. Nothing in this window changes what is on air; the Schedule tab and Settings work as usual.`,
      button: 'Switch to Live…',
      asks: true,
    };
  }
  return {
    title: 'This window is preparing.',
    message: 'It shows the live desk. Nothing in it changes what is on air; the Schedule tab and Settings work as usual.',
    button: 'Switch to Live',
    asks: false,
  };
}
