import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../core/station-calls', () => ({ signOut: vi.fn() }));
vi.mock('../core/reload', () => ({ reloadPage: vi.fn() }));

import * as reload from '../core/reload';
import { session, signInEndedHere, type SessionRecord } from '../core/session.svelte';
import * as calls from '../core/station-calls';
import SessionEnded from './SessionEnded.svelte';

const STAFF: SessionRecord = { kind: 'staff', role: 'producer', account: { id: 'a2', name: 'Noor', username: 'noor' } };
const TEXT = 'Sign in again to carry on. Nothing here is lost, and the station’s address is kept.';

async function settle(): Promise<void> {
  for (let turn = 0; turn < 5; turn += 1) await tick();
}

beforeEach(() => {
  vi.stubGlobal('location', new URL('tarnwell://studio.invalid/'));
  session.reset();
});

describe('the session-ended dialog', () => {
  const GENERIC = 'Your sign-in has ended. Sign in again.';

  it.each([
    ['a member of staff, with the first reason the station gave', STAFF, ['Your password was changed elsewhere.', GENERIC], `Your password was changed elsewhere. ${TEXT}`],
    ['the station key, without it', { kind: 'station', role: 'admin' }, ['Your password was changed elsewhere.', GENERIC], TEXT],
    ['a member of staff, without the station’s bare sentence that the dialog already says', STAFF, [GENERIC], TEXT],
    ['a member of staff, asking once to sign in again', STAFF, ['An admin ended your sign-in. Sign in again.'], `An admin ended your sign-in. ${TEXT}`],
  ])('tells %s', async (_case, me, sentences, text) => {
    session.me = me as SessionRecord;
    for (const sentence of sentences) signInEndedHere(sentence);
    render(SessionEnded);
    await settle();
    expect(screen.getByRole('alertdialog').querySelector('h2')?.textContent).toBe('Your sign-in has ended');
    expect(screen.getByRole('alertdialog').querySelector('p')?.textContent).toBe(text);
    expect(document.activeElement?.textContent?.trim()).toBe('Sign in again');
  });

  it('does not close on Esc, and keeps the studio’s keys from acting behind it', async () => {
    session.me = STAFF;
    signInEndedHere('Your sign-in has ended. Sign in again.');
    const behind = vi.fn();
    addEventListener('keydown', behind);
    try {
      render(SessionEnded);
      await settle();
      const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
      document.activeElement!.dispatchEvent(escape);
      await fireEvent.keyDown(document.activeElement!, { key: 'KeyT' });
      expect(escape.defaultPrevented).toBe(true);
      expect(behind).not.toHaveBeenCalled();
      expect(screen.getByRole('alertdialog')).toBeTruthy();
    } finally {
      removeEventListener('keydown', behind);
    }
  });

  it('signs out and reloads once, saying so while it runs, even when the sign-out fails', async () => {
    vi.mocked(calls.signOut).mockRejectedValue('The book could not be written.');
    session.me = STAFF;
    signInEndedHere('Your sign-in has ended. Sign in again.');
    render(SessionEnded);
    await settle();
    const button = screen.getByRole('button');
    await fireEvent.click(button);
    await fireEvent.click(button);
    expect(button.textContent?.trim()).toBe('One moment…');
    expect(button).toHaveProperty('disabled', true);
    await settle();
    expect(calls.signOut).toHaveBeenCalledOnce();
    expect(reload.reloadPage).toHaveBeenCalledOnce();
  });
});
