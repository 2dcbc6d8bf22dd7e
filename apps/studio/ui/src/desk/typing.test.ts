import { afterEach, describe, expect, it } from 'vitest';
import { inTextField } from './typing';

afterEach(() => {
  document.body.innerHTML = '';
});

function focusOn(html: string, selector: string): Element {
  document.body.innerHTML = html;
  const element = document.querySelector(selector);
  if (element === null) throw new Error(`no ${selector}`);
  return element;
}

describe('whether the user is typing', () => {
  it.each<[string, string, boolean]>([
    ['a text input', '<input id="f">', true],
    ['a search input', '<input id="f" type="search">', true],
    ['a text area', '<textarea id="f"></textarea>', true],
    ['an element inside an editable one', '<div contenteditable="true"><p id="f">x</p></div>', true],
    ['an element whose editing is switched off', '<div contenteditable="false"><p id="f">x</p></div>', false],
    ['a checkbox', '<input id="f" type="checkbox">', false],
    ['a range', '<input id="f" type="range">', false],
    ['a submit input', '<input id="f" type="submit">', false],
    ['a button', '<button id="f">Go</button>', false],
  ])('in %s', (_case, html, typing) => {
    expect(inTextField(focusOn(html, '#f'), false)).toBe(typing);
  });

  it('counts Settings as typing wherever the focus is', () => {
    expect(inTextField(null, true)).toBe(true);
    expect(inTextField(null, false)).toBe(false);
  });
});
