// Moving between the studio's tabs, by click or by ⌃ and a digit. The
// Screener tab comes with the Full step; asked for below it, the desk says
// why it is not there instead.

import { stepLabel } from './steps';
import { ui, type Tab } from './ui-state.svelte';

/** The tabs of the top bar with their key hints, in order. */
export const TABS: { tab: Tab; label: string; key: string }[] = [
  { tab: 'desk', label: 'Desk', key: '⌃1' },
  { tab: 'screener', label: 'Screener', key: '⌃2' },
  { tab: 'carts', label: 'Carts', key: '⌃3' },
  { tab: 'schedule', label: 'Schedule', key: '⌃5' },
];

// ⌃4 is the chat, which lives on the Screener tab.
const BY_CODE: Record<string, Tab> = {
  Digit1: 'desk',
  Digit2: 'screener',
  Digit3: 'carts',
  Digit4: 'screener',
  Digit5: 'schedule',
};

/** Whether a tab is offered at the window's effective step. */
export function offered(tab: Tab): boolean {
  return tab !== 'screener' || ui.effectiveStep === 'full';
}

/** Goes to a tab, closing Settings; a tab the step switches off is refused. */
export function goToTab(tab: Tab): void {
  if (!offered(tab)) {
    const step = stepLabel(ui.stepInForce);
    ui.tellStepOff(
      'screener-tab',
      `The Screener tab is off at ${step}`,
      `This show runs at ${step}, so nobody is on the phones. The Screener tab comes with Full.`,
    );
    return;
  }
  ui.settings = false;
  ui.tab = tab;
}

/** ⌃1 to ⌃5, by key position so that every keyboard layout has them. */
export function tabKeys(event: KeyboardEvent): void {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
  const tab = BY_CODE[event.code];
  if (tab === undefined) return;
  event.preventDefault();
  goToTab(tab);
}
