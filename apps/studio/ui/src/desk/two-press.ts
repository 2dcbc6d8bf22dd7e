// Destructive actions ask for a second press. The first press arms the
// action; a second press of the same thing within three seconds performs it.
// Keys and buttons share this window so that a key press and a click behave
// the same way.

import { withinArmWindow, type Armed } from '../core/held.svelte';
import type { ArmableWhat, DeskAction } from './actions';

// The key map counts its own presses with the same window.
export { withinArmWindow } from '../core/held.svelte';

/** Whether this action is armed and still waiting, for this identity when it concerns a strip. */
export function isArmed(armed: Armed | null, what: ArmableWhat, now: number, identity?: string): boolean {
  return (
    armed !== null &&
    armed.what === what &&
    (identity === undefined || armed.identity === identity) &&
    withinArmWindow(armed.when, now)
  );
}

/** An action that needs a second press, as its button performs it. */
export type ArmableAction = Extract<DeskAction, { type: ArmableWhat }>;

/**
 * A click on the button of an armable action: the first click arms it, the
 * second within the window performs it. A strip's action is armed for that
 * strip's person only, so a second click on another strip arms afresh.
 */
export function pressArmable(perform: ArmableAction, armed: Armed | null, now: number): DeskAction {
  const identity = 'identity' in perform ? perform.identity : undefined;
  if (isArmed(armed, perform.type, now, identity)) return perform;
  return identity === undefined ? { type: 'arm', what: perform.type } : { type: 'arm', what: perform.type, identity };
}

/** The words of an armable button: "Press again" while it waits for the second press. */
export function armableLabel(label: string, what: ArmableWhat, armed: Armed | null, now: number, identity?: string): string {
  return isArmed(armed, what, now, identity) ? 'Press again' : label;
}
