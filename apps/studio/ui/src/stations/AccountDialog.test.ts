import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../core/station-client', () => ({ jsonRequest: vi.fn() }));
vi.mock('../core/station-calls', () => ({ signOut: vi.fn() }));
vi.mock('../core/reload', () => ({ reloadPage: vi.fn() }));

import { setHeldKeysRelease } from '../core/leaving';
import * as reload from '../core/reload';
import { session, type SessionRecord } from '../core/session.svelte';
import * as calls from '../core/station-calls';
import { jsonRequest } from '../core/station-client';
import { RequestError } from '../core/station-errors';
import AccountPlace from './AccountPlace.svelte';
import { checkPasswordChange } from './password-change';

const MAYA: SessionRecord = {
  kind: 'staff',
  role: 'presenter',
  account: { id: 'a1', name: 'Maya Okafor', username: 'maya' },
  preparing: false,
};
const STATION_KEY: SessionRecord = { kind: 'station', role: 'admin' };

async function settle(): Promise<void> {
  for (let turn = 0; turn < 5; turn += 1) await tick();
}

function accountButton(): HTMLButtonElement {
  return document.querySelector('button[data-account]') as HTMLButtonElement;
}

function dialog(): HTMLElement | null {
  return document.querySelector('[data-panel="studio.account"]');
}

/** The dialog as a reader meets it: headings, lines and buttons in order. */
function texts(): string[] {
  return [...(dialog()?.querySelectorAll('h2, h3, p, label, button') ?? [])]
    .map((node) => (node.textContent ?? '').replace(/\s+/g, ' ').trim())
    .filter((text) => text !== '');
}

function input(id: string): HTMLInputElement {
  return document.getElementById(id) as HTMLInputElement;
}

async function open(me: SessionRecord | null, where = 'tarnwell://studio.invalid/'): Promise<void> {
  vi.stubGlobal('location', new URL(where));
  session.me = me;
  session.loaded = true;
  render(AccountPlace);
  await fireEvent.click(accountButton());
  await settle();
}

async function changeTo(current: string, next: string): Promise<void> {
  await fireEvent.click(screen.getByRole('button', { name: 'Change your password…' }));
  await settle();
  await fireEvent.input(input('ac-current'), { target: { value: current } });
  await fireEvent.input(input('ac-new'), { target: { value: next } });
  await fireEvent.submit(input('ac-new').form!);
  await settle();
}

function errorUnder(id: string): string | null {
  return document.getElementById(`${id}-error`)?.textContent ?? null;
}

beforeEach(() => {
  session.reset();
});

describe('the account button and dialog', () => {
  it('shows nothing before the session is read', () => {
    render(AccountPlace);
    expect(accountButton()).toBeNull();
  });

  it('names the person and the role, and opens on who this window runs as', async () => {
    await open(MAYA);
    expect(accountButton().textContent?.replace(/\s+/g, ' ').trim()).toBe('Signed in as Maya Okafor · presenter');
    expect(accountButton().title).toBe('Maya Okafor · presenter');
    expect(texts()).toEqual([
      'Maya Okafor',
      'maya · presenter',
      'Change your password…',
      'Sign out',
      'This computer forgets your sign-in; the station’s address is kept.',
      'Close Esc',
    ]);
    expect(document.activeElement?.textContent).toBe('Change your password…');
  });

  it.each([
    [
      'the station key',
      STATION_KEY,
      [
        'Station key',
        'The station key, with every admin right. To work as yourself, choose Sign out, then sign in with your username; an admin makes accounts in Settings › Staff.',
        'Sign out',
        'This computer forgets the key; the station’s address is kept.',
        'Close Esc',
      ],
    ],
    [
      'a station without staff accounts',
      null,
      [
        'Station key',
        'This station is older than staff accounts: the station key signs this window in.',
        'Sign out',
        'This computer forgets the key; the station’s address is kept.',
        'Close Esc',
      ],
    ],
  ])('tells %s apart, with no password to change', async (_case, me, lines) => {
    await open(me);
    expect(texts()).toEqual(lines);
    expect(dialog()?.querySelectorAll('strong').length).toBe(me ? 2 : 0);
  });

  it('offers no sign-out in a browser, where the station itself holds the sign-in', async () => {
    await open(MAYA, 'https://radio.example.org/');
    expect(texts()).toEqual(['Maya Okafor', 'maya · presenter', 'Change your password…', 'Close Esc']);
  });

  it('tells the station key in a browser what the tab offers, with no Sign out to choose', async () => {
    await open(STATION_KEY, 'https://radio.example.org/');
    expect(texts()).toEqual([
      'Station key',
      'The station key, with every admin right. To work as yourself, close this tab and open the studio from the station’s own sign-in with your username; an admin makes accounts in Settings › Staff.',
      'Close Esc',
    ]);
  });

  it('closes on Esc and gives the focus back to the account button', async () => {
    await open(MAYA);
    await fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    await settle();
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(accountButton());
  });

  it('signs out once held keys are let go, saying so, and reloads even when the sign-out fails', async () => {
    vi.mocked(calls.signOut).mockRejectedValue('The book could not be written.');
    let answered: () => void = () => undefined;
    setHeldKeysRelease(() => new Promise<void>((resolve) => (answered = resolve)));
    try {
      await open(STATION_KEY);
      await fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
      await tick();
      expect(screen.getByRole('button', { name: 'Signing out…' })).toHaveProperty('disabled', true);
      expect(calls.signOut).not.toHaveBeenCalled();
      answered();
      await settle();
      expect(calls.signOut).toHaveBeenCalledOnce();
      expect(reload.reloadPage).toHaveBeenCalledOnce();
    } finally {
      setHeldKeysRelease(() => undefined);
    }
  });
});

describe('changing the password', () => {
  it.each([
    ['', '', { current: 'Enter your current password.', new: 'Enter a password.' }],
    ['old', 'short', { new: 'A password is at least 10 characters. Any characters count; a few words work well.' }],
    // Ten code points, though twenty UTF-16 units: long enough.
    ['old', '😀'.repeat(10), {}],
    ['old', '😀'.repeat(9), { new: 'A password is at least 10 characters. Any characters count; a few words work well.' }],
    ['old', 'x'.repeat(257), { new: 'A password is up to 256 characters.' }],
    ['old', 'x'.repeat(256), {}],
    ['old', 'MargaretHa', { new: 'The password cannot be the username.' }],
    ['old', 'nine char', { new: 'A password is at least 10 characters. Any characters count; a few words work well.' }],
  ])('checks %j and %j before sending', (current, next, errors) => {
    expect(checkPasswordChange(current, next, ' margaretha ')).toEqual(errors);
  });

  it('shows every failed check, focuses the current password first, and sends nothing', async () => {
    await open(MAYA);
    await changeTo('', 'short');
    expect(errorUnder('ac-current')).toBe('Enter your current password.');
    expect(errorUnder('ac-new')).toBe('A password is at least 10 characters. Any characters count; a few words work well.');
    expect(document.activeElement).toBe(input('ac-current'));
    expect(jsonRequest).not.toHaveBeenCalled();
  });

  it.each([
    ['current', new RequestError('That is not your current password.', 403, 'current', {}), 'ac-current', null],
    ['new', new RequestError('That password is on a list of leaked ones.', 400, 'new', {}), 'ac-new', null],
    ['no field of the form', new RequestError('Not now.', 409, 'preparing', {}), null, 'Not now.'],
    ['an unknown failure', 42, null, 'Something went wrong. Try again.'],
  ])('shows a refusal naming %s where it belongs', async (_case, failure, field, formError) => {
    vi.mocked(jsonRequest).mockRejectedValue(failure);
    await open(MAYA);
    await changeTo('maya-demo-password', 'a new long password');
    if (field) {
      expect(errorUnder(field)).toBe((failure as RequestError).message);
      expect(document.activeElement).toBe(input(field));
    } else {
      expect(screen.getByRole('alert').textContent).toBe(formError);
    }
    expect(input('ac-current').value).toBe('maya-demo-password');
    expect(screen.getByRole('button', { name: /Change password/ })).toHaveProperty('disabled', false);
  });

  it('sends both passwords as typed, then empties the fields and says the other sign-ins ended', async () => {
    let answer: () => void = () => undefined;
    vi.mocked(jsonRequest).mockImplementation(() => new Promise((resolve) => (answer = () => resolve(undefined))));
    await open(MAYA);
    await changeTo(' maya-demo-password', 'a new long password ');
    expect(jsonRequest).toHaveBeenCalledWith('POST', '/api/v1/sessions/me/password', {
      current: ' maya-demo-password',
      new: 'a new long password ',
    });
    expect(texts()).toContain('Changing… ⏎');
    expect(screen.getByRole('button', { name: 'Keep current password' })).toHaveProperty('disabled', true);
    answer();
    await settle();
    expect(screen.getByRole('status').textContent).toBe('Password changed. Your other sign-ins have ended; this one stays.');
    expect(input('ac-current')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Change your password…' }));
    await settle();
    expect([input('ac-current').value, input('ac-new').value]).toEqual(['', '']);
  });

  it('goes back to the dialog without sending, and Esc closes the whole dialog', async () => {
    await open(MAYA);
    await fireEvent.click(screen.getByRole('button', { name: 'Change your password…' }));
    await settle();
    expect(texts().slice(2, 6)).toEqual(['Change your password', 'Current password', 'New password', 'At least 10 characters. Any characters count; a few words work well.']);
    await fireEvent.click(screen.getByRole('button', { name: 'Keep current password' }));
    await settle();
    expect(document.activeElement?.textContent).toBe('Change your password…');
    await fireEvent.click(screen.getByRole('button', { name: 'Change your password…' }));
    await settle();
    await fireEvent.keyDown(input('ac-current'), { key: 'Escape' });
    await settle();
    expect(dialog()).toBeNull();
    expect(jsonRequest).not.toHaveBeenCalled();
  });
});
