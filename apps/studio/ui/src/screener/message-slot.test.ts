import { describe, expect, it } from 'vitest';
import { caller, NOW } from '../core/caller-fixture';
import { NOTICE_MS, slotMessage, type SlotInputs } from './message-slot';

const at = (h: number, m: number, s: number) => new Date(2026, 6, 1, h, m, s).getTime();

function inputs(fields: Partial<SlotInputs> = {}): SlotInputs {
  return {
    note: null,
    influx: { on: false, since_ms: null },
    callers: [],
    notices: [],
    dismissed: new Set(),
    presenter: 'Maya',
    stationTime: NOW,
    preparing: false,
    ...fields,
  };
}

const dropped = caller({ identity: 'ann', name: 'Ann Lee', ordinal: 2, dropped_ms: at(9, 28, 5) });
const declined = caller({ identity: 'ben', name: 'Ben Ode', name_on_air: 'Benny', declined: { at_ms: at(9, 29, 0), reason: 'not now' } });
const notice = { id: 'n1', surface: 'screener', at_ms: NOW - 5_000, tone: 'plain', title: 'Cy is calling', message: 'Buses' };
const note = { tone: 'warning' as const, title: 'Not done', message: 'That caller is no longer in the queue.' };

describe('the screener’s message slot', () => {
  it.each<[string, Partial<SlotInputs>, string | null]>([
    ['the window’s note before all', { note, influx: { on: true, since_ms: null }, callers: [dropped] }, 'Not done'],
    ['influx before a dropped link', { influx: { on: true, since_ms: null }, callers: [dropped] }, 'Influx mode on since now'],
    ['a dropped link before a declined caller', { callers: [declined, dropped] }, 'Ann’s link dropped at 09:28:05'],
    ['a declined caller before a notice', { callers: [declined], notices: [notice] }, 'Maya is not taking callers'],
    ['a notice younger than 20 s', { notices: [notice] }, 'Cy is calling'],
    ['no notice once 20 s old', { notices: [{ ...notice, at_ms: NOW - NOTICE_MS }] }, null],
    ['no dismissed notice', { notices: [notice], dismissed: new Set(['n1']) }, null],
    ['no desk notice', { notices: [{ ...notice, surface: 'desk' }] }, null],
  ])('%s', (_case, fields, title) => {
    expect(slotMessage(inputs(fields))?.title ?? null).toBe(title);
  });

  it('tells where a dropped caller comes back, with its actions', () => {
    const shown = slotMessage(inputs({ callers: [dropped] }));
    expect(shown?.message).toBe(
      'Their place in the queue is held for 5 min; if they call in again they come back as number 2. Maya has not been told.',
    );
    expect(shown?.acts.map((act) => act.label)).toEqual(['Let the place go', 'Tell Maya · hold']);
  });

  it('names a declined caller by their name on air, and offers to send them again', () => {
    const shown = slotMessage(inputs({ callers: [declined] }));
    expect(shown?.message).toBe('Maya declined Benny at 09:29:00: “not now”. Benny stays ready and hears the programme.');
    expect(shown?.acts.map((act) => act.label)).toEqual(['Send Benny again', 'Tell Maya · hold']);
  });

  it('leaves out the air actions in a preparing window', () => {
    expect(slotMessage(inputs({ callers: [declined], preparing: true }))?.acts).toEqual([]);
    expect(slotMessage(inputs({ influx: { on: true, since_ms: at(9, 0, 0) }, preparing: true }))?.acts.map((a) => a.label)).toEqual([
      'Turn it off',
    ]);
  });
});
