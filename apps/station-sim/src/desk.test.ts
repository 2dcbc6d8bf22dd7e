import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { deskCommand } from './desk.ts';
import { applyDeskFacts } from './desk-facts.ts';
import type { Station } from './station.ts';
import { callJson, signIn, testClock, testStation, testWorld, viewOf } from './testing.ts';
import type { World } from './world.ts';

const maya = 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03';
const sam = 'screener-me-1e3a5c7e9b1d4f3a8e5c7a9c1e3a5c05';

describe('talkback', () => {
  let station: Station;
  const tokens: Record<string, string> = {};

  beforeAll(async () => {
    station = await testStation();
    for (const who of ['maya', 'sam']) tokens[who] = await signIn(station, who);
  });

  afterAll(async () => {
    await station.close();
  });

  beforeEach(async () => {
    await callJson(station, '/_sim/reset', { token: null, body: {} });
    for (const who of ['maya', 'sam']) tokens[who] = await signIn(station, who);
  });

  async function desk(who: string, body: Record<string, unknown>): Promise<{ status: number; body: any }> {
    return callJson(station, '/api/v1/desk/commands', { token: tokens[who], body });
  }

  it('holds a pair from press to release, in every snapshot', async () => {
    const pressed = await desk('maya', { op: 'talk_to', identity: maya, to: 'guest-tom-reyes', on: true });
    expect(pressed.status).toBe(200);
    expect(pressed.body.talk).toEqual([{ identity: maya, to: 'guest-tom-reyes' }]);
    expect((await callJson(station, '/api/v1/studio')).body.talk).toEqual([{ identity: maya, to: 'guest-tom-reyes' }]);
    const released = await desk('maya', { op: 'talk_to', identity: maya, to: 'guest-tom-reyes', on: false });
    expect(released.body.talk).toEqual([]);
  });

  it('lets the screener talk to the presenter and to a caller from the screener’s seat, and from nowhere else', async () => {
    expect((await desk('sam', { op: 'talk', identity: sam, on: true })).body.talk).toEqual([{ identity: sam, to: 'presenter' }]);
    expect((await desk('sam', { op: 'talk_to', identity: sam, to: 'caller-2', on: true })).body.talk).toContainEqual({ identity: sam, to: 'caller-2' });
    const asPresenter = await desk('sam', { op: 'talk_to', identity: maya, to: 'guest-tom-reyes', on: true });
    expect(asPresenter).toEqual({ status: 403, body: { error: 'A screener talks from the screener’s seat only.', field: 'identity' } });
    expect((await desk('sam', { op: 'on_air', identity: 'dj-joel-brandt', on: true })).status).toBe(403);
    expect((await desk('sam', { op: 'talk', identity: sam, on: false })).body.talk).toEqual([{ identity: sam, to: 'caller-2' }]);
  });

  it('ends a person’s talkback when they leave the room', async () => {
    await desk('maya', { op: 'talk_to', identity: maya, to: 'guest-tom-reyes', on: true });
    const left = await callJson(station, '/_sim/desk', { token: null, body: { sources: { 'guest-tom-reyes': { present: false } } } });
    expect(left.body.talk).toEqual([]);
  });
});

describe('refusals of desk commands', () => {
  let worlds: World[] = [];

  function world(patch: Record<string, unknown> = {}): World {
    const w = testWorld();
    worlds.push(w);
    expect(applyDeskFacts(w, patch)).toBeNull();
    return w;
  }

  afterEach(() => {
    for (const w of worlds) w.close();
    worlds = [];
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>, number, string | RegExp]>([
    ['an empty strip on air', {}, { op: 'on_air', identity: 'strip-3', on: true }, 404, 'Nobody with that identity is on the desk.'],
    [
      'someone who left, on air',
      { sources: { 'dj-joel-brandt': { present: false } } },
      { op: 'on_air', identity: 'dj-joel-brandt', on: true },
      409,
      'Joel has left the room, so there is nothing to put on air. Their strip is kept for 30 s in case they come back.',
    ],
    ['a command that is not one', {}, { op: 'fader', identity: maya }, 400, 'That desk command is not one the station knows.'],
    ['a key without on', {}, { op: 'mute', identity: maya }, 400, '“on” must be true or false.'],
    ['talk at Solo', { step: 'solo' }, { op: 'talk_to', identity: maya, to: 'guest-tom-reyes', on: true }, 422, /nobody to talk to\. Talk comes with Guests\.$/],
    [
      'talk to a host whose monitor is closed',
      { sources: { 'src-ewan': { name: 'Ewan Grey', role: 'source', source: { key: 'k-ewan', monitor: false } } } },
      { op: 'talk_to', identity: maya, to: 'src-ewan', on: true },
      422,
      'Ewan’s monitor link is not open, so they would not hear you.',
    ],
    [
      'talk to someone who left',
      { sources: { 'guest-tom-reyes': { present: false } } },
      { op: 'talk_to', identity: maya, to: 'guest-tom-reyes', on: true },
      409,
      'Tom has left the room, so nobody would hear you.',
    ],
    ['the screener’s talk below Full', { step: 'callers' }, { op: 'talk', identity: sam, on: true }, 422, 'This show runs at Callers, so the screener’s seat is off. It comes with Full.'],
    ['the screener’s talk with nobody in the presenter’s seat', { seats: { presenter: null } }, { op: 'talk', identity: sam, on: true }, 422, 'Nobody holds the presenter’s seat to hear you.'],
    ['Dump with the delay off', { delay: { target_ms: 0 } }, { op: 'dump' }, 422, 'The profanity delay is off, so there is nothing to dump.'],
    ['Dump with no delay record', { delay: null }, { op: 'dump' }, 422, 'The desk reports no profanity delay, so there is nothing to dump.'],
    ['Dump while the delay holds nothing', { delay: { delay_ms: 0 } }, { op: 'dump' }, 422, 'The delay holds nothing yet, so there is nothing to dump.'],
    ['the picture on a station without video', { picture: null }, { op: 'picture', mode: 'slate' }, 422, 'This station runs without video, so there is no picture to switch.'],
    ['the picture below Full', { step: 'guests' }, { op: 'picture', mode: 'slate' }, 422, 'The picture is held on the slate at Guests. Switching it comes with Full.'],
    ['anything while the desk is away', { reachable: false, error: 'no route to the mixer' }, { op: 'dump' }, 503, 'The desk is not answering: no route to the mixer.'],
  ])('%s', (_, patch, body, status, error) => {
    const w = world(patch);
    const before = viewOf(w);
    const refused = deskCommand(w.studio, body);
    expect(refused).toMatchObject({ status });
    expect(refused?.error).toMatch(error);
    expect(viewOf(w)).toEqual(before);
  });

  it('always takes a release, even when the press would now be refused', () => {
    const w = world({ talk: [{ identity: maya, to: 'guest-tom-reyes' }], step: 'solo', sources: { 'guest-tom-reyes': { present: false } } });
    expect(deskCommand(w.studio, { op: 'talk_to', identity: maya, to: 'guest-tom-reyes', on: false })).toBeNull();
    expect(viewOf(w).talk).toEqual([]);
  });

  it('dumps what the delay holds; listeners then hear the room sooner until it fills again', () => {
    const w = world();
    expect(viewOf(w).listener_delay.ms).toBe(23_500);
    expect(deskCommand(w.studio, { op: 'dump' })).toBeNull();
    const view = viewOf(w);
    expect(view.desk.delay).toMatchObject({ delay_ms: 0, rebuilding: true, dumps: 1, dumped_at_ms: testClock });
    expect(view.listener_delay).toMatchObject({ ms: 8_500, desk_ms: 0 });
  });

  it('switches the picture and puts the person who speaks on camera only while it follows the audio', () => {
    const w = world();
    expect(viewOf(w).desk.picture).toMatchObject({ shot: 'person', identity: maya });
    expect(deskCommand(w.studio, { op: 'picture', mode: 'slate' })).toBeNull();
    expect(viewOf(w).desk.picture).toMatchObject({ mode: { mode: 'slate' }, shot: 'slate', identity: null });
    deskCommand(w.studio, { op: 'picture', mode: 'auto' });
    deskCommand(w.studio, { op: 'mute', identity: maya, on: true });
    expect(viewOf(w).desk.picture).toMatchObject({ shot: 'person', identity: 'guest-tom-reyes' });
  });

  it('holds the picture on the slate below Full, and follows the audio again back at Full', () => {
    const w = world();
    expect(applyDeskFacts(w, { step: 'guests' })).toBeNull();
    expect(viewOf(w).desk.picture).toMatchObject({ mode: { mode: 'slate' }, shot: 'slate', identity: null });
    expect(applyDeskFacts(w, { step: 'full' })).toBeNull();
    expect(viewOf(w).desk.picture).toMatchObject({ mode: { mode: 'auto' }, shot: 'person', identity: maya });
  });
});
