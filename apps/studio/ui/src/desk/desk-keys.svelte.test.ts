import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { applySnapshot } from '../core/apply-snapshot';
import { held } from '../core/held.svelte';
import { releaseHeldKeys, runResets } from '../core/leaving';
import { notes } from '../core/notes.svelte';
import { holdRequests, type Pending } from '../core/pending-fetch';
import { session } from '../core/session.svelte';
import { onAir } from './desk-fixtures';
import { startDeskKeys } from './desk-keys.svelte';

let requests: Pending[];
let stopKeys: () => void;

beforeEach(() => {
  requests = holdRequests();
  runResets();
  applySnapshot(onAir());
  // The snapshot starts a load of the cart catalogue; these tests look only
  // at what the keys send, so it is left unanswered and out of the list.
  requests.length = 0;
  stopKeys = startDeskKeys();
});

afterEach(() => {
  stopKeys();
  session.me = null;
});

function key(type: 'keydown' | 'keyup', code: string): KeyboardEvent {
  const event = new KeyboardEvent(type, { code, cancelable: true });
  window.dispatchEvent(event);
  return event;
}

/** Lets every answer already given be read and applied. */
async function settle(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

const talkTo = (on: boolean) => ({ op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom', on });

describe('the studio’s keys', () => {
  it('send a strip key’s command within the key’s own event, before anything is awaited', () => {
    const event = key('keydown', 'Digit2');
    expect(event.defaultPrevented).toBe(true);
    expect(requests.map((r) => [r.method, r.url, r.body])).toEqual([
      ['POST', '/api/v1/desk/commands', { op: 'on_air', identity: 'guest-tom', on: true }],
    ]);
  });

  it('send a talk key’s release only after its press has been answered, and end exactly that pair', async () => {
    key('keydown', 'KeyS');
    expect(held.talking).toEqual(new Set(['guest-tom']));
    key('keyup', 'KeyS');
    await settle();
    expect(requests.map((r) => r.body)).toEqual([talkTo(true)]);

    requests[0]!.answer(200, onAir());
    await settle();
    expect(requests.map((r) => r.body)).toEqual([talkTo(true), talkTo(false)]);
    expect(held.talking.size).toBe(0);
  });

  it('light nothing for a talk press the station refuses, show its words, and send no release', async () => {
    key('keydown', 'KeyS');
    requests[0]!.answer(422, { error: 'Whoever talks must be in the room.' });
    await settle();
    expect(held.talking.size).toBe(0);
    expect(notes.note).toMatchObject({ tone: 'warning', title: 'Not done', message: 'Whoever talks must be in the room.' });

    key('keyup', 'KeyS');
    await settle();
    expect(requests).toHaveLength(1);
  });

  it('read the session again when the station answers 409, since the window may now be preparing', async () => {
    key('keydown', 'Digit2');
    requests[0]!.answer(409, { error: 'This window is preparing.' });
    await settle();
    expect(notes.note?.message).toBe('This window is preparing.');
    expect(requests.map((r) => [r.method, r.url])).toContainEqual(['GET', '/api/v1/sessions/me']);
  });

  it('let a held talk go on the station when the window asks for every held key, as on blur', async () => {
    key('keydown', 'KeyS');
    requests[0]!.answer(200, onAir());
    await settle();

    const released = releaseHeldKeys();
    await settle();
    expect(requests.map((r) => r.body)).toEqual([talkTo(true), talkTo(false)]);
    requests[1]!.answer(200, onAir());
    await released;
    // The key's own release, coming later, has nothing left to end.
    key('keyup', 'KeyS');
    await settle();
    expect(requests).toHaveLength(2);
  });

  it('let every held talk go when a session record says the window now prepares', async () => {
    session.me = { kind: 'staff', role: 'presenter', preparing: false };
    flushSync();
    key('keydown', 'KeyS');
    requests[0]!.answer(200, onAir());
    await settle();

    session.me = { kind: 'staff', role: 'presenter', preparing: true };
    flushSync();
    await settle();
    expect(requests.map((r) => r.body)).toEqual([talkTo(true), talkTo(false)]);
  });
});
