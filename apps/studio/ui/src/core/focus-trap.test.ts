import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { trapFocus } from './focus-trap';

// jsdom lays nothing out; an element drawn with no box is one that is hidden.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockImplementation(function (this: HTMLElement) {
    return (this.hidden ? [] : [new DOMRect(0, 0, 10, 10)]) as unknown as DOMRectList;
  });
});

// Every trap a test set, ended after it, so that none acts on the next.
const traps: { destroy(): void }[] = [];

function trap(dialog: HTMLElement): { destroy(): void } {
  const made = trapFocus(dialog);
  traps.push(made);
  return made;
}

afterEach(() => {
  for (const made of traps.splice(0)) made.destroy();
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

function page(): { opener: HTMLButtonElement; dialog: HTMLElement; buttons: HTMLButtonElement[] } {
  document.body.innerHTML = `
    <button id="opener">Open</button>
    <div id="dialog" tabindex="-1" role="dialog">
      <button id="a">A</button>
      <button id="off" disabled>Off</button>
      <input id="b" />
      <button id="gone" hidden>Gone</button>
      <button id="c">C</button>
    </div>`;
  const opener = document.getElementById('opener') as HTMLButtonElement;
  opener.focus();
  const dialog = document.getElementById('dialog')!;
  return { opener, dialog, buttons: ['a', 'c'].map((id) => document.getElementById(id) as HTMLButtonElement) };
}

function tab(shiftKey = false): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event;
}

const settle = () => new Promise((resolve) => queueMicrotask(() => resolve(null)));

describe('a trapped dialog', () => {
  it.each([
    ['Tab on the last control goes to the first', 'c', false, 'a'],
    ['Shift+Tab on the first control goes to the last, past the hidden and the disabled', 'a', true, 'c'],
    ['Shift+Tab on the dialog itself goes to the last', 'dialog', true, 'c'],
    ['Tab from outside the dialog comes back to its first', 'opener', false, 'a'],
  ])('%s', (_case, from, shift, to) => {
    const { dialog } = page();
    trap(dialog);
    document.getElementById(from)!.focus();
    expect(tab(shift).defaultPrevented).toBe(true);
    expect(document.activeElement?.id).toBe(to);
  });

  it('holds the focus on a dialog with nothing to press', () => {
    const { dialog } = page();
    for (const control of dialog.querySelectorAll('button, input')) control.remove();
    trap(dialog);
    document.getElementById('opener')!.focus();
    expect(tab().defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(dialog);
  });

  it('leaves Tab in the middle to the browser', () => {
    const { dialog } = page();
    trap(dialog);
    document.getElementById('b')!.focus();
    expect(tab().defaultPrevented).toBe(false);
    expect(tab(true).defaultPrevented).toBe(false);
  });

  it('gives the focus back to its opener when it closes with the focus', async () => {
    const { opener, dialog } = page();
    const set = trap(dialog);
    document.getElementById('b')!.focus();
    dialog.remove();
    set.destroy();
    await settle();
    expect(document.activeElement).toBe(opener);
  });

  it('leaves the focus where something opened in its place has put it, and lets Tab go', async () => {
    const { dialog } = page();
    const set = trap(dialog);
    const next = document.createElement('button');
    document.body.append(next);
    next.focus();
    dialog.remove();
    set.destroy();
    await settle();
    expect(document.activeElement).toBe(next);
    expect(tab().defaultPrevented).toBe(false);
  });
});
