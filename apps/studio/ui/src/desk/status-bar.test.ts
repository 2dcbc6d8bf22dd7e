import { describe, expect, it } from 'vitest';
import { auto, caller, deskDown, maya, NOW, onAir, playoutDown, source, tom } from './desk-fixtures';
import type { DeskSnapshot } from './desk-view';
import type { KeptPlace } from './kept-place';
import { statusBar } from './status-bar';

const bar = (view: DeskSnapshot, kept: KeptPlace | null = null) => statusBar(view, 'full', 'full', kept);

describe('the link to playout', () => {
  it.each<[string, DeskSnapshot, string, boolean]>([
    ['playout up, live', onAir(), 'SRT connected', false],
    // Automation holding the air says nothing about the link: a Restart
    // offered here would take the air away from automation's listeners.
    ['playout up under automation', auto(), 'SRT connected', false],
    ['playout lost', playoutDown(42_000), 'no link 0:42', true],
    ['playout never connected', playoutDown(null), 'no link', true],
    ['the desk not answering', deskDown(), 'no link', true],
  ])('%s', (_case, view, text, restart) => {
    expect(bar(view).toPlayout).toEqual({ label: 'To playout', text, restart });
  });
});

describe('the room', () => {
  it('counts people present in the room, but neither own studios nor callers on a strip', () => {
    const view = onAir({
      sources: [
        maya(),
        tom({ present: false, linked: false }),
        source({ identity: 'james', role: 'source', slot: 3 }),
        source({ identity: 'rosa', role: 'caller', slot: 4 }),
      ],
      callers: [caller({ identity: 'rosa', slot: 4 }), caller({ identity: 'kwame' }), caller({ identity: 'lena', present: false })],
    });
    expect(bar(view).room).toEqual({ label: 'Room', service: 'LiveKit', good: true, count: '3 in' });
  });

  it('marks the room critical when the desk does not answer', () => {
    expect(bar(deskDown()).room.good).toBe(false);
  });
});

describe('own studios', () => {
  const own = (identity: string, slot: number, on_air: boolean) => source({ identity, role: 'source', slot, on_air });
  const kept: KeptPlace = { key: 'k', identity: 'source-k', name: 'Lee', slot: 5, lost_ms: NOW, until_ms: NOW, covered: true, back: false };

  it.each<[string, DeskSnapshot, KeptPlace | null, string | null]>([
    ['none', onAir(), null, null],
    ['one on air, two standing by', onAir({ sources: [own('a', 1, true), own('b', 2, false), own('c', 3, false)] }), null, '1 on air · 2 standing by'],
    ['a place held after a lost link', onAir({ sources: [own('b', 2, false)] }), kept, '1 standing by · 1 link lost'],
    ['a lost host back on their strip', onAir({ sources: [own('b', 2, false)] }), { ...kept, back: true }, '1 standing by'],
  ])('%s', (_case, view, place, summary) => {
    expect(bar(view, place).ownStudios).toBe(summary);
  });
});

describe('link trouble', () => {
  it('names the first strip on air whose audio does not arrive', () => {
    const view = onAir({ sources: [maya(), tom({ on_air: true, linked: false }), source({ identity: 'x', slot: 3, on_air: true, present: false })] });
    expect(bar(view).degraded).toBe('Link degraded · Tom Reyes');
  });

  it('ignores trouble off air', () => {
    expect(bar(onAir({ sources: [maya(), tom({ linked: false })] })).degraded).toBeNull();
  });
});

describe('the talk rule', () => {
  it.each([
    ['solo', 'solo', 'hidden', 'hidden'],
    ['guests', 'guests', 'on', 'hidden'],
    ['guests', 'full', 'on', 'off'],
    ['full', 'full', 'on', 'on'],
  ] as const)('at %s, showing %s', (inForce, effective, rule, screener) => {
    const shown = statusBar(onAir(), inForce, effective, null);
    expect([shown.talkRule.state, shown.talkScreener.state]).toEqual([rule, screener]);
  });

  it('talks to the screener by name', () => {
    const view = onAir({ seats: { presenter: 'presenter-maya', screener: 'sam', screener_name: 'Sam' } });
    expect(bar(view).talkScreener.label).toBe('Talk to Sam · hold');
    expect(bar(onAir()).talkScreener.label).toBe('Talk to the screener · hold');
  });

  it.each([
    ['the screener in the seat, who is not offered a talk to himself', 'screener-me-sam', 'hidden'],
    ['someone else', 'screener-me-noor', 'on'],
    ['a window that holds no seat', null, 'on'],
  ] as const)('offers the talk to the screener at Full to %s', (_case, own, state) => {
    const view = onAir({ seats: { presenter: 'presenter-maya', screener: 'screener-me-sam', screener_name: 'Sam Whitlock' } });
    expect(statusBar(view, 'full', 'full', null, own).talkScreener.state).toBe(state);
  });
});
