import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { applySnapshot } from '../core/apply-snapshot';
import { caller, NOW } from '../core/caller-fixture';
import { held } from '../core/held.svelte';
import { runResets } from '../core/leaving';
import { nav } from '../core/navigation.svelte';
import { notes } from '../core/notes.svelte';
import { holdRequests, type Pending } from '../core/pending-fetch';
import type { QueueCaller } from '../core/snapshot';
import { talkPairs } from '../core/talk-pairs';
import { screener, startScreener } from './screener-state.svelte';

let requests: Pending[];
let stop: () => void;
let clock = NOW;

function snapshot(callers: QueueCaller[]) {
  clock += 1;
  return { now_ms: clock, callers, seats: { presenter: 'maya', screener: 'sam', presenter_name: 'Maya Quinn' } };
}

const ann = caller({ identity: 'ann' });
const ben = caller({ identity: 'ben', consent: null });
const cy = caller({ identity: 'cy', state: 'screening' });

async function settle(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

/** Answers the oldest open request with a fresh snapshot, or with a refusal. */
async function answer(status = 200): Promise<void> {
  const at = requests.findIndex((request) => request.method === 'POST');
  const next = requests[at];
  if (next === undefined) return;
  requests.splice(at, 1);
  answered.push(next);
  next.answer(status, status === 200 ? snapshot([ann, ben, cy]) : { error: 'That caller is no longer in the queue.' });
  await settle();
}

let answered: Pending[];
// Only the commands count: whatever the studio reads meanwhile is not the screener's doing.
const bodies = () => [...answered, ...requests].filter((request) => request.method === 'POST').map((request) => request.body);

beforeEach(() => {
  answered = [];
  requests = holdRequests();
  runResets();
  stop = startScreener();
  applySnapshot(snapshot([ann, ben, cy]));
  flushSync();
});

afterEach(() => {
  stop();
});

describe('T held on a caller', () => {
  it('screens a waiting caller, then talks; the release only ends the talk', async () => {
    screener.screenTalk(true);
    await settle();
    await answer();
    expect(held.talking).toEqual(new Set(['ann']));
    await answer();
    screener.screenTalk(false);
    await settle();
    await answer();
    expect(bodies()).toEqual([
      { op: 'screen', identity: 'ann' },
      { op: 'talk_to', identity: 'sam', to: 'ann', on: true },
      { op: 'talk_to', identity: 'sam', to: 'ann', on: false },
    ]);
    expect(held.talking.size).toBe(0);
  });

  it('ends the talk with the caller of the press, after the selection has moved', async () => {
    screener.select('cy');
    screener.screenTalk(true);
    await settle();
    await answer();
    screener.queueMove(-1);
    expect(nav.selected).toBe('ben');
    screener.screenTalk(false);
    await settle();
    expect(bodies().at(-1)).toEqual({ op: 'talk_to', identity: 'sam', to: 'cy', on: false });
  });

  it('begins nothing when "screen" is refused, and its release sends nothing', async () => {
    screener.screenTalk(true);
    await settle();
    await answer(404);
    screener.screenTalk(false);
    await settle();
    expect(bodies()).toEqual([{ op: 'screen', identity: 'ann' }]);
    expect(notes.note?.title).toBe('Not done');
  });

  it('switches nothing on when the key comes up while "screen" is on its way', async () => {
    screener.screenTalk(true);
    await settle();
    screener.screenTalk(false);
    await answer();
    expect(bodies()).toEqual([{ op: 'screen', identity: 'ann' }]);
  });

  it('switches nothing on when everything is let go while "screen" is on its way', async () => {
    screener.screenTalk(true);
    await settle();
    talkPairs.takeAll();
    await answer();
    expect(bodies()).toEqual([{ op: 'screen', identity: 'ann' }]);
  });
});

describe('sending to the desk', () => {
  it('sends nothing for a caller without consent, and says so in the button’s words', async () => {
    screener.select('ben');
    screener.send();
    await settle();
    expect(bodies()).toEqual([]);
    expect(notes.note?.message).toBe('No consent to record on file');
  });

  it('selects the caller that “Send {name} again” names, and sends them', async () => {
    screener.send('cy');
    await settle();
    expect(nav.selected).toBe('cy');
    expect(bodies()).toEqual([{ op: 'send', identity: 'cy' }]);
  });
});

describe('letting a held place go', () => {
  it('sends nothing when nobody’s link dropped', async () => {
    screener.releasePlace();
    await settle();
    expect(bodies()).toEqual([]);
  });

  it('lets the first dropped caller’s place go when the selected caller is still on the line', async () => {
    applySnapshot(snapshot([ann, { ...ben, dropped_ms: NOW }, { ...cy, dropped_ms: NOW }]));
    screener.releasePlace();
    await settle();
    expect(bodies()).toEqual([{ op: 'release', identity: 'ben' }]);
  });
});

describe('the selection', () => {
  it('selects the first caller, and the next snapshot after the selected one left selects the first again', () => {
    expect(nav.selected).toBe('ann');
    screener.select('cy');
    applySnapshot(snapshot([ann, ben]));
    flushSync();
    expect(nav.selected).toBeNull();
    applySnapshot(snapshot([ann, ben]));
    flushSync();
    expect(nav.selected).toBe('ann');
  });
});
