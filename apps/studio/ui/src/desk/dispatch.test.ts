import { describe, expect, it } from 'vitest';
import { TalkPairs } from '../core/talk-pairs';
import type { DeskAction } from './actions';
import { caller, maya, NOW, onAir, source, standby, tom } from './desk-fixtures';
import type { DeskSnapshot } from './desk-view';
import { decide, type DeskContext, type Decision } from './dispatch';
import type { KeptPlace } from './kept-place';
import { pressArmable } from './two-press';

function context(fields: Partial<DeskContext> = {}): DeskContext {
  return {
    view: onAir(),
    preparing: false,
    tab: 'desk',
    inForce: 'full',
    effective: 'full',
    selected: null,
    now: NOW,
    ownIdentity: null,
    kept: null,
    nextHost: null,
    talk: new TalkPairs(),
    ...fields,
  };
}

function sent(decision: Decision): { path: string; body: unknown } | null {
  if (decision.kind !== 'send') return null;
  const request = decision.request;
  return { path: request.path, body: request.shape === 'command' ? request.body : null };
}

function noteOf(decision: Decision): [string, string] | null {
  return decision.kind === 'note' ? [decision.note.title, decision.note.message] : null;
}

const desk = (body: Record<string, unknown>) => ({ path: '/api/v1/desk/commands', body });
const screener = (body: Record<string, unknown>) => ({ path: '/api/v1/screener/commands', body });

describe('in a preparing window', () => {
  const preparing = context({ preparing: true });

  it.each<[string, DeskAction]>([
    ['an On key', { type: 'on', slot: 1 }],
    ['a talk press', { type: 'talk', slot: 2, held: true }],
    ['arming a dump', { type: 'arm', what: 'dump' }],
    ['arming a restart', { type: 'arm', what: 'restart-playout' }],
    ['a restart', { type: 'restart-playout' }],
    ['a cart', { type: 'cart', n: 1 }],
    ['the end of the show', { type: 'end-show' }],
  ])('refuses %s and sends nothing', (_case, action) => {
    expect(decide(action, preparing)).toEqual({ kind: 'preparing' });
  });

  it.each<[string, DeskAction]>([
    ['a tab', { type: 'tab', tab: 'carts' }],
    ['a bank', { type: 'bank', n: 2 }],
    ['arming influx', { type: 'arm', what: 'influx' }],
    ['a chat mode', { type: 'mode', mode: 'slow' }],
  ])('lets %s through', (_case, action) => {
    expect(decide(action, preparing).kind).not.toBe('preparing');
  });

  it('still ends a talk that began while the window was live', () => {
    const pairs = new TalkPairs();
    pairs.remember('talk:2', { op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom' });
    const decision = decide({ type: 'talk', slot: 2, held: false }, context({ preparing: true, talk: pairs }));
    expect(sent(decision)).toEqual(desk({ op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom', on: false }));
    expect(decision.kind === 'send' && decision.forget).toBe('talk:2');
  });

  it('sends nothing for a release whose press it refused', () => {
    const ctx = context({ preparing: true });
    expect(decide({ type: 'talk', slot: 2, held: true }, ctx)).toEqual({ kind: 'preparing' });
    expect(decide({ type: 'talk', slot: 2, held: false }, ctx)).toEqual({ kind: 'none' });
  });
});

describe('the step check comes first', () => {
  it('refuses Dump at Guests with the step note, before the preparing check', () => {
    const decision = decide({ type: 'dump' }, context({ inForce: 'guests', effective: 'full', preparing: true }));
    expect(decision).toEqual({
      kind: 'step-off',
      note: {
        kind: 'dump',
        title: 'Dump is off at Guests',
        message: 'This show runs at Guests, so there is nothing for Dump to do. It comes on at Callers.',
      },
    });
  });

  it('refuses a caller at Full without a note', () => {
    expect(decide({ type: 'take-caller' }, context())).toEqual({ kind: 'step-off', note: null });
  });
});

describe('On, Cue and Mute', () => {
  const kept: KeptPlace = {
    key: 'key-james',
    identity: 'source-james',
    name: 'James Holt',
    slot: 3,
    lost_ms: NOW,
    until_ms: NOW + 60_000,
    covered: true,
    back: false,
  };

  it.each<[string, DeskAction, DeskSnapshot, object]>([
    ['On for someone off air', { type: 'on', slot: 2 }, onAir(), desk({ op: 'on_air', identity: 'guest-tom', on: true })],
    ['On for someone on air', { type: 'on', slot: 1 }, onAir(), desk({ op: 'on_air', identity: 'presenter-maya', on: false })],
    ['Cue', { type: 'cue', slot: 2 }, onAir(), desk({ op: 'cue', identity: 'guest-tom', on: true })],
    ['Cue again', { type: 'cue', slot: 2 }, onAir({ sources: [tom({ cue: true })] }), desk({ op: 'cue', identity: 'guest-tom', on: false })],
    ['Mute', { type: 'mute', slot: 1 }, onAir(), desk({ op: 'mute', identity: 'presenter-maya', on: true })],
  ])('%s', (_case, action, view, body) => {
    expect(sent(decide(action, context({ view })))).toEqual(body);
  });

  it('says playout is no desk source on strip 6, and sends nothing', () => {
    expect(noteOf(decide({ type: 'on', slot: 6 }, context()))).toEqual([
      'Playout is not a desk source yet',
      'Liquidsoap mixes the desk in; a switch for playout at the desk is not built yet.',
    ]);
  });

  it('names an empty strip', () => {
    expect(noteOf(decide({ type: 'on', slot: 3 }, context()))?.[0]).toBe('Nobody is on strip 3');
  });

  it('lets a kept place go on its On key, and has nothing to cue or mute there', () => {
    expect(decide({ type: 'on', slot: 3 }, context({ kept }))).toEqual({ kind: 'let-place-go', key: 'key-james' });
    expect(noteOf(decide({ type: 'mute', slot: 3 }, context({ kept })))).toEqual([
      'Nothing to mute',
      'James’ link is lost: nothing arrives from their software.',
    ]);
  });

  it('gives the next show’s host no On key at Solo', () => {
    const view = onAir({ sources: [maya(), source({ identity: 'dj-lee', name: 'Lee Park', role: 'source', slot: 3 })] });
    const decision = decide({ type: 'on', slot: 3 }, context({ view, inForce: 'solo', effective: 'solo', nextHost: 'dj-lee' }));
    expect(decision).toEqual({
      kind: 'note',
      note: {
        tone: 'good',
        title: 'Lee Park has no On key at Solo',
        message: 'The air passes to Lee Park when you end the show, or by the schedule.',
        ms: 8000,
      },
    });
  });
});

describe('talk keys', () => {
  it('opens the presenter’s talk to the strip’s person and remembers the pair under the key', () => {
    const decision = decide({ type: 'talk', slot: 2, held: true }, context());
    expect(sent(decision)).toEqual(desk({ op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom', on: true }));
    expect(decision.kind === 'send' && decision.remember).toEqual({
      key: 'talk:2',
      pair: { op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom' },
    });
  });

  it('ends exactly the pair its press began, even after the seat changed hands', () => {
    const pairs = new TalkPairs();
    const ctx = context({ talk: pairs });
    const pressed = decide({ type: 'talk', slot: 2, held: true }, ctx);
    if (pressed.kind === 'send' && pressed.remember) pairs.remember(pressed.remember.key, pressed.remember.pair);
    const moved = context({ talk: pairs, view: onAir({ seats: { presenter: 'dj-lee', screener: null } }) });
    expect(sent(decide({ type: 'talk', slot: 2, held: false }, moved))).toEqual(
      desk({ op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom', on: false }),
    );
  });

  it.each<[string, DeskSnapshot, number, [string, string] | null]>([
    [
      'an own studio whose monitor is closed',
      onAir({ sources: [maya(), source({ identity: 'james', name: 'James Holt', role: 'source', slot: 3, source: { key: 'k', show: 's', way: 'srt', monitor: false, leveller_db: 0, connected_ms: 1 } })] }),
      3,
      ['James would not hear you', 'James’ monitor link is not open, so they would not hear you.'],
    ],
    [
      'an empty presenter’s seat',
      onAir({ seats: { presenter: null, screener: null } }),
      2,
      [
        'Nobody to talk as',
        'Talk is the voice of the presenter in the room, and nobody holds that seat. Join with your own microphone link, then hold this key to talk to Tom Reyes.',
      ],
    ],
  ])('says why it cannot talk to %s', (_case, view, slot, words) => {
    expect(noteOf(decide({ type: 'talk', slot, held: true }, context({ view })))).toEqual(words);
  });

  it.each([
    ['the presenter’s own strip', 1],
    ['an empty strip', 4],
    ['playout', 6],
  ])('does nothing for %s', (_case, slot) => {
    expect(decide({ type: 'talk', slot, held: true }, context())).toEqual({ kind: 'none' });
  });

  it('talks to the screener from the desk, and as the screener from the Screener tab', () => {
    const view = onAir({ seats: { presenter: 'presenter-maya', screener: 'sam' } });
    expect(sent(decide({ type: 'talk-seat', held: true }, context({ view })))).toEqual(
      desk({ op: 'talk_to', identity: 'presenter-maya', to: 'sam', on: true }),
    );
    const asScreener = decide({ type: 'talk-seat', held: true }, context({ view, tab: 'screener' }));
    expect(sent(asScreener)).toEqual(desk({ op: 'talk', identity: 'sam', on: true }));
    expect(asScreener.kind === 'send' && asScreener.remember?.pair.to).toBe('presenter');
  });

  it('finds nobody to talk to without a screener', () => {
    expect(noteOf(decide({ type: 'talk-seat', held: true }, context()))?.[0]).toBe('Nobody to talk to');
    expect(noteOf(decide({ type: 'talk-seat', held: true }, context({ tab: 'screener' })))?.[0]).toBe('No screener in the room');
  });
});

describe('Dump', () => {
  const withDelay = (target_ms: number, delay_ms: number) => {
    const view = onAir();
    return { ...view, desk: { ...view.desk!, delay: { target_ms, delay_ms, rebuilding: delay_ms < target_ms, dumps: 0, dumped_at_ms: null } } };
  };

  it('dumps what the delay holds', () => {
    expect(sent(decide({ type: 'dump' }, context({ view: withDelay(15_000, 8_000) })))).toEqual(desk({ op: 'dump' }));
  });

  it.each<[string, DeskSnapshot, string, string]>([
    ['with no delay record', { ...onAir(), desk: { ...onAir().desk!, delay: null } }, 'warning', 'Not dumped'],
    ['with the delay off', withDelay(0, 0), 'good', 'No delay to dump'],
    ['with nothing held', withDelay(15_000, 0), 'warning', 'Nothing held'],
  ])('refuses %s', (_case, view, tone, title) => {
    const decision = decide({ type: 'dump' }, context({ view }));
    expect(decision.kind === 'note' && [decision.note.tone, decision.note.title]).toEqual([tone, title]);
  });

  it('says how far the delay is rebuilding, in whole seconds', () => {
    expect(noteOf(decide({ type: 'dump' }, context({ view: withDelay(15_400, 0) })))?.[1]).toBe(
      'The delay holds nothing yet (it is rebuilding to 15 s); Dump works as soon as it holds some audio.',
    );
  });
});

describe('Drop', () => {
  const rosa = caller({ identity: 'rosa', slot: 2, on_air: true });
  const kwame = caller({ identity: 'kwame', slot: 4 });
  const lena = caller({ identity: 'lena' });

  it.each<[string, Partial<DeskContext>, string]>([
    ['on the desk: the caller on strip 4', { view: onAir({ callers: [rosa, kwame] }) }, 'kwame'],
    ['on the desk with strip 4 empty: the first caller on air', { view: onAir({ callers: [lena, rosa] }) }, 'rosa'],
    ['on the Screener tab: the selected caller', { view: onAir({ callers: [rosa, kwame, lena] }), tab: 'screener', selected: 'lena' }, 'lena'],
    ['on the Carts tab: the first caller on air', { view: onAir({ callers: [kwame, rosa] }), tab: 'carts' }, 'rosa'],
  ])('%s', (_case, fields, identity) => {
    expect(sent(decide({ type: 'drop' }, context(fields)))).toEqual(screener({ op: 'drop', identity }));
  });

  it('clears the selection when it drops the selected caller', () => {
    const decision = decide({ type: 'drop' }, context({ view: onAir({ callers: [rosa] }), tab: 'screener', selected: 'rosa' }));
    expect(decision.kind === 'send' && decision.clearSelected).toBe(true);
  });

  it('says when nobody is on the line', () => {
    expect(noteOf(decide({ type: 'drop' }, context({ view: onAir({ callers: [lena] }), tab: 'carts' })))).toEqual([
      'No caller to drop',
      'Nobody is on the line here.',
    ]);
  });

  it('arms for the caller it would drop', () => {
    const decision = decide({ type: 'arm', what: 'drop' }, context({ view: onAir({ callers: [rosa, kwame] }) }));
    expect(decision).toEqual({ kind: 'arm', armed: { what: 'drop', when: NOW, identity: 'kwame' }, note: null });
  });
});

describe('taking the next caller at Callers', () => {
  const atCallers = (view: DeskSnapshot) => context({ view, inForce: 'callers', effective: 'callers' });

  it('takes the earliest caller who can be taken', () => {
    const view = onAir({
      callers: [
        caller({ identity: 'late', arrived_ms: NOW - 10_000 }),
        caller({ identity: 'dropped', arrived_ms: NOW - 90_000, dropped_ms: NOW - 5_000 }),
        caller({ identity: 'unrecorded', arrived_ms: NOW - 80_000, consent: null }),
        caller({ identity: 'cued', arrived_ms: NOW - 70_000, cue: true }),
        caller({ identity: 'early', arrived_ms: NOW - 30_000 }),
      ],
    });
    expect(sent(decide({ type: 'take-caller' }, atCallers(view)))).toEqual(screener({ op: 'send', identity: 'early' }));
  });

  it('takes a caller at Callers while the window shows everything', () => {
    const view = onAir({ callers: [caller({ identity: 'rosa' })] });
    const ctx = context({ view, inForce: 'callers', effective: 'full' });
    expect(sent(decide({ type: 'take-caller' }, ctx))).toEqual(screener({ op: 'send', identity: 'rosa' }));
  });

  it.each<[string, DeskSnapshot, string]>([
    ['while strip 4 holds a caller', onAir({ callers: [caller({ identity: 'rosa', name: 'Rosa', slot: 4 }), caller({ identity: 'x' })] }), 'Strip 4 is taken'],
    ['when only dropped or unrecorded callers wait', onAir({ callers: [caller({ identity: 'x', consent: null })] }), 'Nobody can be taken yet'],
    ['when nobody waits', standby(), 'Nobody is waiting'],
  ])('refuses %s', (_case, view, title) => {
    expect(noteOf(decide({ type: 'take-caller' }, atCallers(view)))?.[0]).toBe(title);
  });
});

describe('the other desk actions', () => {
  it('switches the picture between the slate and the camera', () => {
    const withPicture = (mode: string) => {
      const view = onAir();
      return { ...view, desk: { ...view.desk!, picture: { mode: { mode }, shot: 'slate', identity: null, cameras: [] } } };
    };
    expect(sent(decide({ type: 'picture' }, context({ view: withPicture('slate') })))).toEqual(desk({ op: 'picture', mode: 'auto' }));
    expect(sent(decide({ type: 'picture' }, context({ view: withPicture('auto') })))).toEqual(desk({ op: 'picture', mode: 'slate' }));
    expect(noteOf(decide({ type: 'picture' }, context()))?.[0]).toBe('Video is off');
  });

  it('ends a pass, and knows the user’s own strip', () => {
    const decision = decide({ type: 'end-pass', identity: 'presenter-maya' }, context({ ownIdentity: 'presenter-maya' }));
    expect(sent(decision)).toEqual({ path: '/api/v1/passes/end', body: { identity: 'presenter-maya' } });
    expect(decision.kind === 'send' && decision.then).toEqual({ kind: 'pass-ended', identity: 'presenter-maya', own: true, first: 'Maya' });
  });

  it('turns a host’s key away by its URL-encoded key', () => {
    const own = source({ identity: 'james', name: 'James Holt', role: 'source', slot: 3, source: { key: 'key/7 a', show: 's', way: 'srt', monitor: true, leveller_db: 0, connected_ms: 1 } });
    const decision = decide({ type: 'disconnect', identity: 'james' }, context({ view: onAir({ sources: [own] }) }));
    expect(decision.kind === 'send' && decision.request).toEqual({ shape: 'json', path: '/api/v1/sources/key%2F7%20a/disconnect' });
  });

  it('restarts playout with an empty body', () => {
    const decision = decide({ type: 'restart-playout' }, context());
    expect(sent(decision)).toEqual({ path: '/api/v1/playout/restart', body: {} });
    expect(decision.kind === 'send' && decision.then).toEqual({ kind: 'restarting' });
  });

  it('says what arming a restart means, for 3 seconds', () => {
    const decision = decide({ type: 'arm', what: 'restart-playout' }, context());
    expect(decision.kind === 'arm' && decision.note).toEqual({
      tone: 'good',
      title: 'Restart playout?',
      message: 'Press ⌃R again within 3 seconds to restart it. Listeners hear the fallback for a few seconds. Esc cancels.',
      ms: 3000,
    });
  });

  it('hands other surfaces’ actions on', () => {
    expect(decide({ type: 'cart', n: 3 }, context())).toEqual({ kind: 'elsewhere', action: { type: 'cart', n: 3 } });
  });
});

describe('the Restart button', () => {
  const restart = { type: 'restart-playout' } as const;

  it('arms on the first click and restarts only on a second within 3 seconds', () => {
    const first = pressArmable(restart, null, NOW);
    expect(first).toEqual({ type: 'arm', what: 'restart-playout' });
    const armed = { what: 'restart-playout', when: NOW };
    expect(pressArmable(restart, armed, NOW + 3_000)).toEqual(restart);
    expect(pressArmable(restart, armed, NOW + 3_001)).toEqual({ type: 'arm', what: 'restart-playout' });
  });

  it('arms a strip’s action for that strip only', () => {
    const armed = { what: 'end-pass', when: NOW, identity: 'guest-tom' };
    expect(pressArmable({ type: 'end-pass', identity: 'guest-tom' }, armed, NOW + 500)).toEqual({ type: 'end-pass', identity: 'guest-tom' });
    expect(pressArmable({ type: 'end-pass', identity: 'presenter-maya' }, armed, NOW + 500)).toEqual({
      type: 'arm',
      what: 'end-pass',
      identity: 'presenter-maya',
    });
  });
});
