import { beforeEach, describe, expect, it } from 'vitest';
import { applySnapshot } from '../core/apply-snapshot';
import { runResets } from '../core/leaving';
import { nav } from '../core/navigation.svelte';
import { notes } from '../core/notes.svelte';
import { goToTab, offered } from '../core/tabs';
import { onKeyDown } from './desk-keys.svelte';

function atStep(step: string): void {
  applySnapshot({ now_ms: 1, step: { step, show: null, on_air: false, may_change: false, next: null } });
}

function press(code: string, init: KeyboardEventInit = { ctrlKey: true }): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { code, cancelable: true, ...init });
  onKeyDown(event);
  return event;
}

beforeEach(() => runResets());

describe('the tabs', () => {
  it('go by ⌃ and the digit’s key position, closing Settings', () => {
    atStep('full');
    nav.settings = true;
    expect(press('Digit3').defaultPrevented).toBe(true);
    expect([nav.tab, nav.settings]).toEqual(['carts', false]);
    press('Digit5', { metaKey: true });
    expect(nav.tab).toBe('schedule');
    press('Digit4');
    expect(nav.tab).toBe('screener');
  });

  it.each([
    ['with Shift', { ctrlKey: true, shiftKey: true }, false],
    ['with Alt', { ctrlKey: true, altKey: true }, false],
    // Without Ctrl the digit is strip 3's On key, which the desk takes.
    ['without Ctrl', {}, true],
  ])('do not move for a digit %s', (_case, init, taken) => {
    expect(press('Digit3', init).defaultPrevented).toBe(taken);
    expect(nav.tab).toBe('desk');
  });

  it('offer the Screener tab at Guests only while showing everything', () => {
    atStep('guests');
    expect(offered('screener')).toBe(false);
    nav.setShowAll(true);
    expect(offered('screener')).toBe(true);
    goToTab('screener');
    expect(nav.tab).toBe('screener');
  });

  it('show the Screener step note for ⌃2 at Guests, once per page load', () => {
    atStep('guests');
    press('Digit2');
    expect(nav.tab).toBe('desk');
    expect(notes.offNote).toMatchObject({
      title: 'The Screener tab is off at Guests',
      message: 'This show runs at Guests, so nobody is on the phones. The Screener tab comes with Full.',
    });
    notes.offNote = null;
    press('Digit2');
    expect(notes.offNote).toBeNull();
  });
});
