// Moving between the studio's tabs, by click or by ⌃ and a digit (the key
// map gives the digit). The Screener tab comes with the Full step; asked for
// below it, the desk says why it is not there instead.

import { nav, type Tab } from './navigation.svelte';
import { notes } from './notes.svelte';
import { stepLabel } from './steps';
import { studio } from './studio.svelte';

/** Whether a tab is offered at the window's effective step. */
export function offered(tab: Tab): boolean {
  return tab !== 'screener' || nav.effectiveStep === 'full';
}

/** Goes to a tab, closing Settings; a tab the step switches off is refused. */
export function goToTab(tab: Tab): void {
  if (!offered(tab)) {
    const step = stepLabel(studio.stepInForce);
    notes.tellStepOff(
      'screener-tab',
      `The Screener tab is off at ${step}`,
      `This show runs at ${step}, so nobody is on the phones. The Screener tab comes with Full.`,
    );
    return;
  }
  nav.settings = false;
  nav.tab = tab;
}
