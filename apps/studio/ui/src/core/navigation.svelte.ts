// Where the window is: the current tab, Settings shown in place of it, the
// step menu, the sign-in screen laid over the studio, whether the window
// shows everything regardless of the step, and the caller selected in the
// queue, which the Screener tab works on and the desk's Drop reaches.

import { registerReset } from './leaving';
import type { Step } from './steps';
import { studio } from './studio.svelte';

/** The tabs of the studio; the frame's table of surfaces has one row for each. */
export type Tab = 'desk' | 'screener' | 'carts' | 'schedule';

class NavigationState {
  tab = $state<Tab>('desk');
  /** Settings is shown in place of the tab. */
  settings = $state(false);
  stepMenu = $state(false);
  /** The sign-in screen is laid over the studio to add a station. */
  addingStation = $state(false);
  showAll = $state(false);
  /** The identity of the caller selected in the queue, or null. */
  selected = $state<string | null>(null);

  /** Full while the window shows everything, else the step in force. */
  readonly effectiveStep: Step = $derived(this.showAll ? 'full' : studio.stepInForce);

  /** Showing everything only means something below Full. */
  setShowAll(on: boolean): void {
    this.showAll = on && studio.stepInForce !== 'full';
    this.checkTab();
  }

  /** A tab the effective step switches off falls back to the desk. */
  checkTab(): void {
    if (this.tab === 'screener' && this.effectiveStep !== 'full') this.tab = 'desk';
  }

  reset(): void {
    this.tab = 'desk';
    this.settings = false;
    this.stepMenu = false;
    this.addingStation = false;
    this.showAll = false;
    this.selected = null;
  }
}

export const nav = new NavigationState();

registerReset('navigation', () => nav.reset());
