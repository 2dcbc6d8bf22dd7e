import { afterEach, describe, expect, it } from 'vitest';
import { applyDeskFacts } from './desk-facts.ts';
import type { Station } from './station.ts';
import { callJson, readStream, signIn, snapshots, testClock, testStation, testWorld, viewOf } from './testing.ts';
import type { World } from './world.ts';

const maya = 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03';
let worlds: World[] = [];
let station: Station | null = null;

function world(): World {
  const w = testWorld();
  worlds.push(w);
  return w;
}

afterEach(async () => {
  for (const w of worlds) w.close();
  worlds = [];
  await station?.close();
  station = null;
});

function source(view: any, identity: string): any {
  return view.sources.find((s: any) => s.identity === identity);
}

function caller(view: any, identity: string): any {
  return view.callers.find((c: any) => c.identity === identity);
}

// Each desk state the chips and the attention slot tell apart, reached by one
// patch of the demo studio at 10:00, and what the snapshot then says.
describe('a patch of desk facts', () => {
  it.each<[string, Record<string, unknown>, (view: any) => unknown, unknown]>([
    ['the desk not answering', { reachable: false, error: 'no route to the mixer' }, (v) => v.desk, { reachable: false, error: 'no route to the mixer' }],
    ['the desk not answering, no reason given', { reachable: false, error: null }, (v) => v.desk, { reachable: false, error: null }],
    ['playout lost 42 s ago', { playout: { connected: false, for_ms: 42_000 } }, (v) => v.desk.playout, { connected: false, for_ms: 42_000 }],
    ['playout never connected', { playout: { connected: false, for_ms: null } }, (v) => v.desk.playout, { connected: false, for_ms: null }],
    ['automation holding the air', { mode: 'auto' }, (v) => v.mode, 'auto'],
    ['a station without automation', { mode: null }, (v) => v.mode, null],
    ['the default loop on the stream', { default_fallback: true }, (v) => v.default_fallback, true],
    ['the delay building up', { delay: { delay_ms: 6_000 } }, (v) => v.desk.delay, { target_ms: 15_000, delay_ms: 6_000, rebuilding: true, dumps: 0 }],
    [
      'the delay rebuilding after a dump',
      { delay: { delay_ms: 3_000, dumps: 2, dumped_at_ms: testClock - 12_000 } },
      (v) => v.desk.delay,
      { delay_ms: 3_000, rebuilding: true, dumps: 2, dumped_at_ms: testClock - 12_000 },
    ],
    ['the delay off', { delay: { target_ms: 0 } }, (v) => v.desk.delay, { target_ms: 0, delay_ms: 0, rebuilding: false }],
    ['no delay record', { delay: null }, (v) => v.desk.delay, null],
    ['a station without video', { picture: null }, (v) => v.desk.picture, null],
    ['the picture held on the slate', { picture: { mode: 'slate' } }, (v) => v.desk.picture, { mode: { mode: 'slate' }, shot: 'slate', identity: null }],
    ['a station too old to count listeners', { audience: null }, (v) => v.audience, null],
    ['listeners not counted', { audience: { listeners: null, error: 'Icecast did not answer' } }, (v) => v.audience, { listeners: null, error: 'Icecast did not answer' }],
    ['exactly 501 listeners, no edges', { audience: { listeners: 501, edges: false, mounts: [] } }, (v) => v.audience, { listeners: 501, by_mount: [], edges: false }],
    ['the desk not taking callers', { desk_taking_callers: false }, (v) => v.desk_taking_callers, false],
    ['a show at Callers', { step: 'callers' }, (v) => v.step.step, 'callers'],
    ['no screener in the room', { seats: { screener: null } }, (v) => v.seats, { screener: null, screener_name: null }],
    ['talkback held', { talk: [{ identity: maya, to: 'guest-tom-reyes' }] }, (v) => v.talk, [{ identity: maya, to: 'guest-tom-reyes' }]],
    [
      'a guest dropping out of the room',
      { sources: { 'guest-tom-reyes': { present: false, away_ms: 12_000 } } },
      (v) => source(v, 'guest-tom-reyes'),
      { on_air: true, present: false, linked: false, away_ms: 12_000, lufs: null },
    ],
    ['a guest whose audio stops arriving', { sources: { 'guest-tom-reyes': { linked: false } } }, (v) => source(v, 'guest-tom-reyes'), { present: true, linked: false, lufs: null }],
    [
      'a host standing by from their own studio',
      { sources: { 'src-ewan': { name: 'Ewan Grey', role: 'source', slot: 5, source: { key: 'k-ewan', way: 'icecast', monitor: false, connected_ms: 5_000 } } } },
      (v) => source(v, 'src-ewan'),
      { role: 'source', slot: 5, on_air: false, source: { key: 'k-ewan', way: 'icecast', monitor: false, connected_ms: 5_000 } },
    ],
    [
      'a caller waiting',
      { callers: { 'caller-ivy': { name: 'Ivy Marsh', topic: 'The night buses' } } },
      (v) => caller(v, 'caller-ivy'),
      { name: 'Ivy Marsh', topic: 'The night buses', state: 'waiting', slot: null, present: true, consent: { by: 'caller' } },
    ],
    [
      'a caller the presenter declined',
      { callers: { 'caller-1': { slot: null, declined: { reason: 'not now' } } } },
      (v) => caller(v, 'caller-1'),
      { slot: null, declined: { at_ms: testClock, reason: 'not now' } },
    ],
    ['a caller whose link degrades', { callers: { 'caller-1': { linked: false } } }, (v) => caller(v, 'caller-1'), { present: true, linked: false }],
    ['a caller whose link drops', { callers: { 'caller-1': { dropped_ms: testClock } } }, (v) => caller(v, 'caller-1'), { dropped_ms: testClock, present: false, slot: null }],
    [
      'a caller banned before, with no consent',
      { callers: { 'caller-3': { banned_before: { date: '2026-11-02', reason: 'Spam' }, consent: null } } },
      (v) => caller(v, 'caller-3'),
      { banned_before: { date: '2026-11-02', reason: 'Spam' }, consent: null },
    ],
    [
      'a host’s link lost with their place kept',
      { post: { show: 'morning-tide', state: 'link_lost', source: 'k-ewan', source_name: 'Ewan Grey', link_lost: { covered: true } } },
      (v) => v.post,
      {
        show: { slug: 'morning-tide', started: true },
        state: 'link_lost',
        link_lost: { key_id: 'k-ewan', name: 'Ewan Grey', lost_ms: testClock, place_kept_until_ms: testClock + 180_000, covered: true, covers_ms: null },
      },
    ],
    [
      'the grace before a host goes on air',
      { post: { show: 'midday-mix', state: 'standing_by', source: 'k-ewan', source_name: 'Ewan Grey', standing_since_ms: testClock - 60_000, grace_ends_ms: testClock + 45_000 } },
      (v) => v.post,
      { show: { name: 'The Midday Mix', started: false }, source: 'k-ewan', standing_since_ms: testClock - 60_000, grace_ends_ms: testClock + 45_000, link_lost: null },
    ],
    [
      'a host connecting for the next show',
      { post: { show: 'midday-mix', state: 'connecting', source: 'k-ewan', source_name: 'Ewan Grey' } },
      (v) => v.post,
      { state: 'connecting', holders: ['Maya Okafor', 'Tom Reyes'], held_by: null, grace_ends_ms: null, late_ends_ms: null },
    ],
    [
      'a notice for the desk',
      { notice: { title: 'Studio B is free', message: 'The booking was cancelled.', tone: 'good' } },
      (v) => v.notices.at(-1),
      { surface: 'desk', at_ms: testClock, tone: 'good', title: 'Studio B is free', message: 'The booking was cancelled.' },
    ],
  ])('%s', (_, patch, pick, expected) => {
    const w = world();
    expect(applyDeskFacts(w, patch)).toBeNull();
    const got = pick(viewOf(w));
    if (expected !== null && typeof expected === 'object') expect(got).toMatchObject(expected);
    else expect(got).toEqual(expected);
  });

  it('leaves the listeners’ delay out, as a station too old to work it out does', () => {
    const w = world();
    expect(viewOf(w).listener_delay).toBeDefined();
    expect(applyDeskFacts(w, { listener_delay: null })).toBeNull();
    expect('listener_delay' in viewOf(w)).toBe(false);
    expect(applyDeskFacts(w, { listener_delay: { measured: false, process_ms: null, rest_ms: 4_000 } })).toBeNull();
    expect(viewOf(w).listener_delay).toEqual({ ms: 19_000, basis: 'estimate', desk_ms: 15_000, process_ms: null, rest_ms: 4_000 });
  });

  it('keeps the delay it was given filling up as the clock moves', () => {
    const w = world();
    applyDeskFacts(w, { delay: { delay_ms: 6_000 } });
    w.clock.advance(8_000);
    // A delay refills at a quarter of real time: 8 s on, it holds 2 s more.
    expect(viewOf(w).desk.delay).toMatchObject({ delay_ms: 8_000, rebuilding: true });
  });

  it('changes nothing when any part of the patch is refused, and names the field at fault', () => {
    const w = world();
    const before = viewOf(w);
    expect(applyDeskFacts(w, { mode: 'auto', step: 'solo', sources: { 'guest-new': { role: 'guest', slot: 9 } } })).toMatchObject({
      status: 400,
      field: 'sources.guest-new.slot',
    });
    expect(applyDeskFacts(w, { mode: 'auto', colour: 'red' })).toMatchObject({ status: 400, field: 'colour' });
    expect(applyDeskFacts(w, { sources: { 'guest-new': { role: 'guest', slot: 2 } } })).toMatchObject({ status: 409, error: 'Strip 2 is taken.' });
    expect(viewOf(w)).toEqual(before);
  });

  it('puts a person who left back on their strip when they rejoin within 30 s, and lets the strip go after', () => {
    const w = world();
    applyDeskFacts(w, { sources: { 'guest-tom-reyes': { present: false } } });
    w.clock.advance(20_000);
    applyDeskFacts(w, { sources: { 'guest-tom-reyes': { present: true } } });
    expect(source(viewOf(w), 'guest-tom-reyes')).toMatchObject({ slot: 2, on_air: true, present: true, linked: true, away_ms: null });

    applyDeskFacts(w, { sources: { 'guest-tom-reyes': { present: false } } });
    w.clock.advance(30_000);
    expect(source(viewOf(w), 'guest-tom-reyes')).toBeUndefined();
  });
});

describe('POST /_sim/desk', () => {
  it('answers the snapshot and pushes it to every open stream', async () => {
    station = await testStation();
    const stream = readStream(station, '/api/v1/studio/events', 'TEST-STATION-KEY', (text) => text.includes('no route'), 5_000);
    await new Promise((r) => setTimeout(r, 200));
    const answer = await callJson(station, '/_sim/desk', { token: null, body: { reachable: false, error: 'no route' } });
    expect(answer.status).toBe(200);
    expect(answer.body.desk).toMatchObject({ reachable: false, error: 'no route' });
    const pushed = snapshots((await stream).text);
    expect(pushed.at(-1).desk.error).toBe('no route');
  });

  it('turns a member of staff’s windows to preparing, so their next air command gets 409 and their session says so', async () => {
    station = await testStation();
    const maya1 = await signIn(station, 'maya');
    const noor = await signIn(station, 'noor');
    const mute = { op: 'mute', identity: 'dj-joel-brandt', on: true };
    expect((await callJson(station, '/_sim/desk', { token: null, body: { preparing: { maya: true } } })).status).toBe(200);

    const refused = await callJson(station, '/api/v1/desk/commands', { token: maya1, body: mute });
    expect(refused.status).toBe(409);
    expect(refused.body.error).toMatch(/preparing/);
    expect((await callJson(station, '/api/v1/sessions/me', { token: maya1 })).body.preparing).toBe(true);
    expect((await callJson(station, '/api/v1/desk/commands', { token: noor, body: mute })).status).toBe(200);

    await callJson(station, '/_sim/desk', { token: null, body: { preparing: { maya: false } } });
    expect((await callJson(station, '/api/v1/desk/commands', { token: maya1, body: { ...mute, on: false } })).status).toBe(200);
    expect((await callJson(station, '/_sim/desk', { token: null, body: { preparing: { nobody: true } } })).body.field).toBe('preparing.nobody');
  });
});
