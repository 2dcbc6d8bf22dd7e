import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../core/station-calls', () => ({
  signIn: vi.fn(),
  askCode: vi.fn(),
  finishCode: vi.fn(),
  checkStation: vi.fn(),
  saveStation: vi.fn(),
  lastStation: vi.fn(),
}));
vi.mock('../core/book-calls', () => ({ listStations: vi.fn() }));
vi.mock('../core/reload', () => ({ reloadPage: vi.fn() }));
vi.mock('./leave', () => ({ startLeave: vi.fn() }));

import { nav } from '../core/navigation.svelte';

import * as book from '../core/book-calls';
import * as reload from '../core/reload';
import * as calls from '../core/station-calls';
import { RequestError } from '../core/station-errors';
import * as leave from './leave';
import { signInForm } from './sign-in.svelte';
import SignInScreen from './SignInScreen.svelte';
import { stations } from './stations.svelte';

const INFO = { id: 's2', url: 'https://radio.example.org', kept: 'file' as const, current: true };

async function settle(): Promise<void> {
  for (let turn = 0; turn < 5; turn += 1) await tick();
}

function field(name: string): HTMLInputElement {
  return document.getElementById(`si-${name}`) as HTMLInputElement;
}

async function type(name: string, value: string): Promise<void> {
  await fireEvent.input(field(name), { target: { value } });
}

async function submit(): Promise<void> {
  await fireEvent.submit(field('address').form ?? document.querySelector('form')!);
  await settle();
}

beforeEach(async () => {
  localStorage.clear();
  signInForm.reset();
  nav.addingStation = false;
  stations.list = null;
  vi.mocked(calls.lastStation).mockResolvedValue(null);
  vi.mocked(book.listStations).mockRejectedValue('No book here.');
  render(SignInScreen);
  await settle();
});

describe('the password form', () => {
  it('shows every failed check and focuses the first in field order', async () => {
    await type('address', 'https://radio.example.org');
    await submit();
    expect(field('username').closest('.field')?.textContent).toContain('Enter your username.');
    expect(field('password').closest('.field')?.textContent).toContain('Enter your password.');
    expect(document.activeElement).toBe(field('username'));
    expect(calls.signIn).not.toHaveBeenCalled();
  });

  it('checks only the address while the address fails', async () => {
    await type('address', 'radio.example.org');
    await submit();
    expect(screen.getByText(/^The address starts with http/)).toBeTruthy();
    expect(screen.queryByText('Enter your username.')).toBeNull();
    expect(document.activeElement).toBe(field('address'));
  });

  it('sends the username trimmed, empties the password, and reloads onto the station', async () => {
    vi.mocked(calls.signIn).mockResolvedValue({ station: INFO, account: null, expires_ms: 0 });
    await type('address', 'http://100.100.1.1/');
    await type('username', ' maya ');
    await type('password', ' secret ');
    await submit();
    expect(calls.signIn).toHaveBeenCalledWith('http://100.100.1.1', 'maya', ' secret ');
    expect(field('password').value).toBe('');
    expect(reload.reloadPage).toHaveBeenCalledOnce();
    expect(JSON.parse(localStorage.getItem('tarnwell.tailscaleNoteSeen') ?? '[]')).toEqual(['http://100.100.1.1']);
  });

  it.each([
    ['a station error naming the password', new RequestError('That password is not right.', 401, 'password', {}), 'password', null],
    ['a station error naming another field', new RequestError('Too many tries.', 429, 'ip', {}), null, 'Too many tries.'],
    ['a native sentence', 'No station answered at that address.', null, 'No station answered at that address.'],
    ['an error of no known kind', { odd: true }, null, 'Something went wrong. Try again.'],
  ])('places %s', async (_case, failure, fieldName, formText) => {
    vi.mocked(calls.signIn).mockRejectedValue(failure);
    await type('address', 'https://radio.example.org');
    await type('username', 'maya');
    await type('password', 'wrong');
    await submit();
    if (fieldName) {
      expect(field(fieldName).closest('.field')?.textContent).toContain('That password is not right.');
      expect(document.activeElement).toBe(field(fieldName));
    } else {
      expect(screen.getByRole('alert').textContent).toBe(formText);
    }
    expect(field('password').value).toBe('wrong');
    expect(screen.getByRole('button', { name: /^Sign in/ }).hasAttribute('disabled')).toBe(false);
  });

  it('starts a switch instead of reloading when the station was added beside the current one', async () => {
    vi.mocked(calls.signIn).mockResolvedValue({ station: { ...INFO, current: false }, account: null, expires_ms: 0 });
    await type('address', 'https://radio.example.org');
    await type('username', 'maya');
    await type('password', 'secret');
    await submit();
    expect(leave.startLeave).toHaveBeenCalledWith('switch', 's2');
    expect(reload.reloadPage).not.toHaveBeenCalled();
  });
});

describe('the code form', () => {
  it('asks for a code, then sends the code without its space and empties it', async () => {
    vi.mocked(calls.askCode).mockResolvedValue();
    vi.mocked(calls.finishCode).mockResolvedValue({ station: INFO, account: null, expires_ms: 0 });
    await fireEvent.click(screen.getByRole('button', { name: 'Email me a code instead' }));
    await type('address', 'https://radio.example.org');
    await type('username', 'maya ');
    await type('email', ' maya@example.org ');
    await submit();
    expect(calls.askCode).toHaveBeenCalledWith('https://radio.example.org', 'maya', 'maya@example.org');
    expect(document.activeElement).toBe(field('code'));
    await type('code', '12345');
    await fireEvent.submit(field('code').form!);
    await settle();
    expect(field('code').closest('.field')?.textContent).toContain('The code is six digits.');
    await type('code', '123 456');
    await fireEvent.submit(field('code').form!);
    await settle();
    expect(calls.finishCode).toHaveBeenCalledWith('https://radio.example.org', 'maya', 'maya@example.org', '123456');
    expect(signInForm.code).toBe('');
  });
});

describe('the key form', () => {
  async function tryKey(): Promise<void> {
    await fireEvent.click(screen.getByRole('button', { name: 'Use the station key instead' }));
    await type('address', 'https://radio.example.org');
    await type('key', ' the-key ');
    await fireEvent.submit(field('key').form!);
    await settle();
  }

  it('shows a refused key under the key field and leaves the key there', async () => {
    vi.mocked(calls.checkStation).mockResolvedValue(403);
    await tryKey();
    expect(field('key').closest('.field')?.textContent).toContain('The station refused that key.');
    expect(field('key').value).toBe(' the-key ');
    expect(document.activeElement).toBe(field('key'));
    expect(calls.saveStation).not.toHaveBeenCalled();
  });

  it('shows any other failing status as the form error', async () => {
    vi.mocked(calls.checkStation).mockResolvedValue(500);
    await tryKey();
    expect(screen.getByRole('alert').textContent).toBe('The station answered 500.');
  });

  it('keeps a good key trimmed, then empties the field', async () => {
    vi.mocked(calls.checkStation).mockResolvedValue(200);
    vi.mocked(calls.saveStation).mockResolvedValue(INFO);
    await tryKey();
    expect(calls.saveStation).toHaveBeenCalledWith('https://radio.example.org', 'the-key');
    expect(signInForm.key).toBe('');
    expect(reload.reloadPage).toHaveBeenCalledOnce();
  });

  it('tells a key that could not be kept in the core’s words', async () => {
    vi.mocked(calls.checkStation).mockResolvedValue(204);
    vi.mocked(calls.saveStation).mockRejectedValue('The keychain is locked.');
    await tryKey();
    expect(screen.getByRole('alert').textContent).toBe('The key could not be kept on this computer: The keychain is locked.');
  });
});
