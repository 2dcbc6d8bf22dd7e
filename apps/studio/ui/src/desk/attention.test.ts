import { describe, expect, it } from 'vitest';
import type { Note, StepNote } from '../core/notes.svelte';
import { attention, countdownHurry, type AttentionInputs, type AttentionMessage } from './attention';
import { caller, maya, NOW, onAir, playoutDown, source, tom } from './desk-fixtures';
import type { DeskSnapshot, Notice } from './desk-view';
import { escapeAct, type EscapeInputs } from './escape';
import type { KeptPlace } from './kept-place';

const NONE: ReadonlySet<string> = new Set();

function inputs(fields: Partial<AttentionInputs> = {}): AttentionInputs {
  return {
    view: onAir(),
    stepNote: null,
    note: null,
    inForce: 'full',
    preparing: false,
    stationTime: NOW,
    kept: null,
    lostDismissed: NONE,
    keptOn: NONE,
    dismissed: NONE,
    handover: { grace: null, late: null, arrived: null },
    ...fields,
  };
}

const stepNote: StepNote = { kind: 'dump', title: 'Dump is off at Guests', message: 'This show runs at Guests…', until: NOW + 12_000 };
const note: Note = { id: 7, tone: 'warning', title: 'Not done', message: 'The desk is not answering.', until: NOW + 6_000 };
const kept: KeptPlace = {
  key: 'key-james',
  identity: 'source-james',
  name: 'James Holt',
  slot: 3,
  lost_ms: NOW - 30_000,
  until_ms: new Date(2026, 6, 1, 10, 5).getTime(),
  covered: true,
  back: false,
};
const sentCaller = source({
  identity: 'rosa',
  name: 'Rosa Delgado',
  role: 'caller',
  slot: 4,
  caller: { sent: true, taken: false, name_on_air: 'Rosa from Harbour Road', line: 'Roadworks', note: 'Calm' },
});
const grace: AttentionMessage = {
  kind: 'grace',
  tone: 'warning',
  glyph: 'g-delay',
  title: 'Lee goes on air in 0:40',
  message: 'By the schedule, at 10:00:00. Or bring them on now.',
  actions: [],
  escape: null,
};
const deskNotice = (fields: Partial<Notice>): Notice => ({
  id: 'n1',
  surface: 'desk',
  at_ms: NOW - 5_000,
  kind: 'playout.back',
  tone: 'good',
  title: 'Playout is back',
  message: 'Listeners hear the desk again.',
  ...fields,
});

const everything = (): Partial<AttentionInputs> => ({
  view: { ...playoutDown(), sources: [maya(), tom({ on_air: true, linked: false }), sentCaller], notices: [deskNotice({})] },
  stepNote,
  note,
  kept,
  handover: { grace, late: null, arrived: null },
});

describe('the order of the attention slot', () => {
  // Each case takes away the message before it, so the next one shows.
  it.each<[string, Partial<AttentionInputs>, string]>([
    ['the step note first', everything(), 'Dump is off at Guests'],
    ['then the window’s note', { ...everything(), stepNote: null }, 'Not done'],
    ['then playout down', { ...everything(), stepNote: null, note: null }, 'Playout down · room alive'],
    [
      'then a lost host',
      { ...everything(), stepNote: null, note: null, view: { ...onAir(), sources: [maya(), tom({ on_air: true, linked: false }), sentCaller] } },
      'James’ link is lost',
    ],
    [
      'then a caller ready for the presenter',
      { ...everything(), stepNote: null, note: null, kept: null, view: { ...onAir(), sources: [maya(), tom({ on_air: true, linked: false }), sentCaller] } },
      'Rosa from Harbour Road is ready for you · strip 4',
    ],
    [
      'then a strip on air whose audio does not arrive',
      { ...everything(), stepNote: null, note: null, kept: null, view: { ...onAir(), sources: [maya(), tom({ on_air: true, linked: false })] } },
      'Tom Reyes’s link is degraded: no audio reaching the desk',
    ],
    ['then the handover', { handover: { grace, late: null, arrived: null } }, 'Lee goes on air in 0:40'],
    ['then a fresh desk notice', { view: onAir({ notices: [deskNotice({})] }) }, 'Playout is back'],
  ])('%s', (_case, fields, title) => {
    expect(attention(inputs(fields))?.title).toBe(title);
  });

  it('shows nothing on a quiet desk', () => {
    expect(attention(inputs())).toBeNull();
  });
});

describe('the messages', () => {
  it('offers to restart playout, and says how long the link has been gone', () => {
    const shown = attention(inputs({ view: playoutDown(42_000) }));
    expect(shown?.message).toBe(
      'SRT to Liquidsoap dropped 0:42 ago. Listeners hear nothing of the room; the room keeps talking and its sources say OPEN.',
    );
    expect(shown?.actions).toEqual([
      { label: 'Restart playout', keys: '⌃R ⌃R', act: { do: 'press-armable', perform: { type: 'restart-playout' } }, air: true },
    ]);
    expect(attention(inputs({ view: playoutDown(null) }))?.message).toMatch(/^Liquidsoap has not connected to the desk\. /);
  });

  it('says nothing of playout while the desk itself does not answer', () => {
    const view = playoutDown();
    expect(attention(inputs({ view: { ...view, desk: { ...view.desk!, reachable: false } } }))).toBeNull();
  });

  it('keeps a lost host’s place in words, with who covers', () => {
    const shown = attention(inputs({ kept }));
    expect([shown?.tone, shown?.message]).toEqual(['serious', 'Automation covers. Their place is kept until 10:05.']);
    expect(shown?.actions.map((a) => [a.label, a.keys])).toEqual([
      ['Off air', '3'],
      ['Dismiss', 'Esc'],
    ]);
    expect(attention(inputs({ kept, view: onAir({ mode: null }) }))?.message).toMatch(/^The fallback covers\./);
  });

  it.each<[string, Partial<AttentionInputs>]>([
    ['once dismissed', { kept, lostDismissed: new Set(['key-james@' + String(NOW - 30_000)]) }],
    ['while not covered', { kept: { ...kept, covered: false } }],
    ['once the host is back', { kept: { ...kept, back: true } }],
  ])('leaves a lost host out %s', (_case, fields) => {
    expect(attention(inputs(fields))).toBeNull();
  });

  it('offers the ready caller’s Cue key and Not now', () => {
    const shown = attention(inputs({ view: onAir({ sources: [maya(), sentCaller] }) }));
    expect(shown?.message).toBe('Roadworks · Calm');
    expect(shown?.actions).toEqual([
      { label: 'Cue Rosa from Harbour Road', keys: 'R', act: { do: 'action', action: { type: 'cue', slot: 4 } }, air: true },
      { label: 'Not now', keys: 'Esc', act: { do: 'decline', identity: 'rosa', reason: 'not now' }, air: true },
    ]);
  });

  it('leaves the ready caller to the presenter at Callers, who screens them', () => {
    expect(attention(inputs({ inForce: 'callers', view: onAir({ sources: [maya(), sentCaller] }) }))).toBeNull();
  });

  it('says who left the room, and lets the presenter keep them on', () => {
    const gone = onAir({ sources: [maya(), tom({ on_air: true, present: false, linked: false })] });
    expect(attention(inputs({ view: gone }))?.title).toBe('Tom Reyes left the room');
    expect(attention(inputs({ view: gone, keptOn: new Set(['guest-tom']) }))).toBeNull();
  });

  it.each<[string, Partial<Notice>]>([
    ['20 seconds old', { at_ms: NOW - 20_000 }],
    ['for another tab', { surface: 'screener' }],
    ['about a ready caller', { kind: 'caller.ready' }],
  ])('leaves out a notice %s', (_case, fields) => {
    expect(attention(inputs({ view: onAir({ notices: [deskNotice(fields)] }) }))).toBeNull();
  });

  it('shows the newest fresh notice that was not dismissed', () => {
    const notices = [deskNotice({ id: 'a', at_ms: NOW - 9_000, title: 'Older' }), deskNotice({ id: 'b', at_ms: NOW - 1_000, title: 'Newest' })];
    expect(attention(inputs({ view: onAir({ notices }) }))?.title).toBe('Newest');
    expect(attention(inputs({ view: onAir({ notices }), dismissed: new Set(['b']) }))?.title).toBe('Older');
  });

  it('shows no actions in a preparing window when any would change the air', () => {
    expect(attention(inputs({ preparing: true, kept }))?.actions).toEqual([]);
    expect(attention(inputs({ preparing: true, stepNote }))?.actions.map((a) => a.label)).toEqual(['Step…', 'Dismiss']);
  });
});

describe('Escape', () => {
  function escape(fields: Partial<EscapeInputs>, shown: Partial<AttentionInputs> = {}) {
    const attentionShown = attention(inputs({ preparing: fields.preparing ?? false, ...shown }));
    return escapeAct({
      tab: 'desk',
      preparing: false,
      stepNote: false,
      note: false,
      chatToast: false,
      attention: attentionShown,
      cuedCart: false,
      view: onAir(),
      dismissed: NONE,
      ...fields,
    });
  }
  const withNotices: DeskSnapshot = onAir({
    notices: [deskNotice({ id: 'old', at_ms: NOW - 60_000 }), deskNotice({ id: 'new', at_ms: NOW - 50_000 }), deskNotice({ id: 's', surface: 'screener' })],
  });
  const ready = { view: onAir({ sources: [maya(), sentCaller] }) };

  it.each<[string, Partial<EscapeInputs>, Partial<AttentionInputs>, object]>([
    ['clears the step note first', { stepNote: true, note: true }, {}, { do: 'clear-step-note' }],
    ['then the window’s note', { note: true, chatToast: true }, {}, { do: 'clear-note' }],
    ['then a chat toast', { chatToast: true }, { kept }, { do: 'clear-chat-toast' }],
    ['dismisses the lost host the slot shows', {}, { kept }, { do: 'attention', act: { do: 'dismiss-lost', key: `key-james@${NOW - 30_000}` } }],
    ['declines the ready caller the slot shows', {}, ready, { do: 'attention', act: { do: 'decline', identity: 'rosa', reason: 'not now' } }],
    ['but not from a preparing window', { preparing: true, view: withNotices }, ready, { do: 'dismiss-notice', id: 'new' }],
    ['and not from another tab', { tab: 'carts', view: withNotices }, ready, { do: 'nothing' }],
    ['clears a cued cart on the Carts tab', { tab: 'carts', cuedCart: true }, {}, { do: 'clear-cue' }],
    ['leaves a cued cart alone in a preparing window', { tab: 'carts', cuedCart: true, preparing: true }, {}, { do: 'nothing' }],
    ['lets the schedule close what it has open', { tab: 'schedule' }, {}, { do: 'schedule-close' }],
    ['dismisses the newest notice of the tab', { tab: 'screener', view: withNotices }, {}, { do: 'dismiss-notice', id: 's' }],
    ['skips notices already dismissed', { view: withNotices, dismissed: new Set(['new']) }, {}, { do: 'dismiss-notice', id: 'old' }],
  ])('%s', (_case, fields, shown, act) => {
    expect(escape(fields, shown)).toEqual(act);
  });

  it('never reaches past the message shown to a caller behind it', () => {
    const behind = { view: { ...playoutDown(), sources: [maya(), sentCaller] } };
    expect(escape({ view: onAir() }, behind)).toEqual({ do: 'nothing' });
  });
});

describe('a countdown’s hurry', () => {
  it.each<[number, object | null]>([
    [31_000, null],
    [30_000, { level: 'amber', words: 'Last 30 seconds' }],
    [10_001, { level: 'amber', words: 'Last 30 seconds' }],
    [10_000, { level: 'red', words: 'Last 10 seconds' }],
    [1, { level: 'red', words: 'Last 10 seconds' }],
    [0, null],
  ])('%i ms left', (left, hurry) => {
    expect(countdownHurry(left)).toEqual(hurry);
  });
});

describe('callers in the slot', () => {
  it('uses the name when the screener gave no on-air name, and a default line', () => {
    const plain = source({ identity: 'kwame', name: 'Kwame Asante', role: 'caller', slot: 4, caller: { sent: true, taken: false } });
    const shown = attention(inputs({ view: onAir({ sources: [plain], callers: [caller({ identity: 'kwame', slot: 4 })] }) }));
    expect([shown?.title, shown?.message]).toEqual(['Kwame Asante is ready for you · strip 4', 'Sent by the screener.']);
  });
});
