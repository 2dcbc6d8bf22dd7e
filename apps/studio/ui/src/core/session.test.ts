import { beforeEach, describe, expect, it, vi } from 'vitest';
import { runResets } from './leaving';
import { loadSession, session, signInEndedHere } from './session.svelte';

const fetchMock = vi.fn<typeof fetch>();

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
  runResets();
});

describe('the sign-in-ended report', () => {
  it('keeps the first of two sentences in the app', () => {
    vi.stubGlobal('location', new URL('tarnwell://studio.invalid/'));
    expect(signInEndedHere('Your sign-in was ended by an admin.')).toBe(true);
    expect(signInEndedHere('Your sign-in has ended. Sign in again.')).toBe(true);
    expect(session.ended).toBe('Your sign-in was ended by an admin.');
  });

  it('records nothing in a browser, where a 401 is an ordinary failure', () => {
    expect(signInEndedHere('Your sign-in has ended. Sign in again.')).toBe(false);
    expect(session.ended).toBeNull();
  });
});

describe('reading the session', () => {
  it.each([
    ['a staff record', { kind: 'staff', role: 'producer', account: { id: 'a1', name: 'Noor' } }, true],
    ['a record without a role', { kind: 'staff' }, false],
    ['a role that is not text', { kind: 'station', role: 1 }, false],
  ])('takes %s only when its kind and role are text', async (_case, body, taken) => {
    fetchMock.mockResolvedValue(Response.json(body));
    await loadSession();
    expect(session.me).toEqual(taken ? body : null);
    expect(session.loaded).toBe(true);
  });

  it('leaves none after a failed read, and still counts as loaded', async () => {
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    await loadSession();
    expect([session.me, session.loaded, session.refused]).toEqual([null, true, null]);
  });

  it.each([
    ['a browser tab the station refuses, which is not signed in', 'http://127.0.0.1:8080/', 401, 'This station needs its key or a sign-in.'],
    ['a browser tab the station fails for another reason', 'http://127.0.0.1:8080/', 500, null],
    ['the app, which tells it through the session-ended dialog', 'tarnwell://studio.invalid/', 401, null],
  ])('records as refused %s', async (_case, page, status, refused) => {
    vi.stubGlobal('location', new URL(page));
    fetchMock.mockResolvedValue(Response.json({ error: 'This station needs its key or a sign-in.' }, { status }));
    await loadSession();
    expect([session.me, session.refused]).toEqual([null, refused]);
  });
});
