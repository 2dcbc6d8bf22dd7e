import { describe, expect, it } from 'vitest';
import type { Caller, Snapshot, Source, StepRecord } from './snapshot';
import { controlLabel, controlTitle, lockedTitle, menuExplanation, menuHeading, stepChange } from './step-texts';

function record(fields: Partial<StepRecord> = {}): StepRecord {
  return {
    step: 'guests',
    show: { name: 'Morning Tide', slug: 'morning-tide' },
    on_air: true,
    may_change: true,
    next: null,
    ...fields,
  };
}

const noShow = record({ show: null, step: 'full', on_air: false });
const offAir = record({ on_air: false });
const locked = record({ may_change: false });

describe('the step control', () => {
  it.each([
    ['on air', record(), 'The step of Morning Tide'],
    ['off air', offAir, 'No show is on air: the step of Morning Tide, the show last on air'],
    ['with no show yet', noShow, 'No show has been on air yet: the studio shows everything'],
    ['before any snapshot', undefined, 'No show has been on air yet: the studio shows everything'],
  ])('is titled %s', (_case, step, title) => {
    expect(controlTitle(step)).toBe(title);
  });

  it('is labelled with the step and its place', () => {
    expect(controlLabel('callers')).toBe('Step: Callers, 3 of 4. Change the step');
  });
});

describe('the step menu’s words', () => {
  it.each([
    [record(), 'Step for Morning Tide'],
    [offAir, 'Step from Morning Tide'],
    [noShow, 'Step'],
  ])('heads the menu %#', (step, heading) => {
    expect(menuHeading(step)).toBe(heading);
  });

  it('points at the Schedule tab when no show has been on air', () => {
    expect(menuExplanation(noShow, null, '')).toEqual({
      text: 'Steps belong to a show, and no show has been on air yet, so the studio shows everything and there is no step to change. Make a show and give it an episode on the ',
      schedule: {
        label: 'Schedule',
        after: ' tab: a new show starts at Solo, and its step applies while it is on air.',
      },
    });
  });

  it.each([
    [
      'on air, naming the presenter',
      locked,
      'Maya Okafor',
      'On air now, at Guests. Maya Okafor, a producer or an admin can change the step. You can look at the whole studio without changing anything.',
    ],
    [
      'off air, with no presenter known',
      record({ may_change: false, on_air: false, step: 'solo' }),
      null,
      'No show is on air; the station keeps Morning Tide’s step, Solo. The show’s presenter, a producer or an admin can change the step. You can look at the whole studio without changing anything.',
    ],
  ])('says who may change the step %s', (_case, step, presenter, text) => {
    expect(menuExplanation(step, presenter, '').text).toBe(text);
  });

  it('says until when the step of the show last on air is kept, on the station’s clock', () => {
    const next = { name: 'The Midday Mix', slug: 'midday-mix', start_ms: Date.UTC(2026, 6, 1, 11, 0), step: 'callers' };
    expect(menuExplanation(record({ on_air: false, next }), null, 'Europe/London').text).toBe(
      'No show is on air. The station keeps the step of the show last on air until The Midday Mix starts at 12:00, which runs at Callers. A change here changes Morning Tide.',
    );
    expect(menuExplanation(offAir, null, 'Europe/London').text).toBe(
      'No show is on air. The station keeps the step of the show last on air. A change here changes Morning Tide.',
    );
  });

  it.each([
    [record(), null, null],
    [locked, 'Maya Okafor', 'Locked: only Maya Okafor, a producer or an admin can change Morning Tide’s step.'],
    [locked, null, 'Locked: only the show’s presenter, a producer or an admin can change Morning Tide’s step.'],
    [
      noShow,
      null,
      'Locked until a show has been on air: make a show with an episode on the Schedule tab (⌃5), and its step can be changed here.',
    ],
  ])('locks the choices %#', (step, presenter, title) => {
    expect(lockedTitle(step, presenter)).toBe(title);
  });
});

function source(identity: string, name: string, role: string, slot: number): Source {
  return { identity, name, role, slot, on_air: true, mute: false };
}

function caller(name: string, slot: number | null): Caller {
  return { identity: name, name, name_on_air: '', state: 'waiting', slot };
}

function view(onAir: boolean, sources: Source[] = [], callers: Caller[] = []): Snapshot {
  return { now_ms: 0, step: record({ on_air: onAir }), sources, callers };
}

describe('what a step change does', () => {
  it('names what each step passed on the way up brings, and what stays off', () => {
    expect(stepChange('solo', 'callers', view(true))).toEqual({
      heading: 'Moving to Callers, at once:',
      lines: [
        'Invite someone… appears on the desk, and a guest can join by link.',
        'The Not on air row and talkback appear.',
        'The call-in page opens: listeners can call from now.',
        'Callers wait in a new panel on the desk, and Dump comes on.',
        'The screener’s seat, the picture and the handover stay off.',
      ],
      ending: 'Saved to Morning Tide. Each show keeps its own step.',
    });
  });

  it('keeps call-in closed when moving up to Guests', () => {
    expect(stepChange('solo', 'guests', view(false)).lines.at(-1)).toBe(
      'Call-in stays closed. The screener’s seat, the picture and the handover stay off.',
    );
    expect(stepChange('solo', 'guests', view(false)).heading).toBe('Moving to Guests:');
  });

  it('says on the way down from Full who is told and who stays, on air', () => {
    const room = view(
      true,
      [source('g', 'Tom Reyes', 'guest', 2), source('d', 'Joel Brandt', 'dj', 3), source('c', 'Priya Shah', 'caller', 4)],
      [caller('Priya Shah', 4), caller('Dan Mercer', null), caller('Ana Costa', null)],
    );
    expect(stepChange('full', 'solo', room).lines).toEqual([
      'The Screener tab closes, and its seat cannot be taken. The picture is held on the slate, and the handover goes off.',
      'The call-in page says the lines are closed.',
      'Dan Mercer and Ana Costa are waiting: they are told the lines have closed.',
      'Invite someone… and the Not on air row go: no guest can join by link.',
      'Tom Reyes stays until you end their pass, and Joel Brandt stays until you end their pass, and Priya Shah stays on strip 4 until you drop the call. Nobody new can join.',
      'Dump goes off.',
    ]);
  });

  it('names callers by the name they go on air under, as the desk does', () => {
    const priya = { ...source('c', 'Priya Shah', 'caller', 4), caller: { name_on_air: 'Priya in Leith' } };
    const room = view(true, [priya], [{ ...caller('Priya Shah', 4), name_on_air: 'Priya in Leith' }, { ...caller('Dan Mercer', null), name_on_air: 'Dan from Hull' }]);
    const lines = stepChange('callers', 'solo', room).lines;
    expect(lines).toContain('Dan from Hull is waiting: they are told the lines have closed.');
    expect(lines).toContain('Priya in Leith stays on strip 4 until you drop the call. Nobody new can join.');
  });

  it('keeps those a lower step still allows, and tells one caller alone', () => {
    const room = view(true, [source('g', 'Tom Reyes', 'guest', 2), source('d', 'Joel Brandt', 'dj', 3)], [caller('Ana Costa', null)]);
    expect(stepChange('callers', 'guests', room).lines).toEqual([
      'The call-in page says the lines are closed.',
      'Ana Costa is waiting: they are told the lines have closed.',
      'Joel Brandt stays until you end their pass. Nobody new can join.',
      'Dump goes off.',
    ]);
  });

  it('names nobody when the show is not on air', () => {
    const room = view(false, [source('g', 'Tom Reyes', 'guest', 2)], [caller('Ana Costa', null)]);
    expect(stepChange('guests', 'solo', room).lines).toEqual([
      'Invite someone… and the Not on air row go: no guest can join by link.',
    ]);
  });
});
