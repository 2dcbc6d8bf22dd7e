import { describe, expect, it } from 'vitest';
import type { Step } from '../core/steps';
import { source } from './desk-fixtures';
import type { DeskSource, OwnStudio } from './desk-view';
import { callerLine, level, linkLine, meter, ownStudioLines } from './strip-lines';

const own = (fields: Partial<OwnStudio> = {}): DeskSource =>
  source({
    identity: 'james',
    name: 'James Holt',
    role: 'source',
    slot: 3,
    source: { key: 'k', show: 'late-lounge', way: 'srt', monitor: true, leveller_db: 0, connected_ms: 95_000, ...fields },
  });

describe('the meter', () => {
  it.each<[number | null, number, boolean, string, string]>([
    [-23, 0.55, false, '−23.0', 'Short-term −23.0 LUFS, target −23'],
    [-21.5, 0.5875, true, '−21.5', 'Short-term −21.5 LUFS, target −23'],
    [-22, 0.575, false, '−22.0', 'Short-term −22.0 LUFS, target −23'],
    [-60, 0, false, '−60.0', 'Short-term −60.0 LUFS, target −23'],
    [2, 1, true, '2.0', 'Short-term 2.0 LUFS, target −23'],
    [null, 0, false, '—', 'No level'],
  ])('reads %s LUFS', (lufs, position, over, reading, label) => {
    const shown = meter(lufs, null);
    expect(shown.position).toBeCloseTo(position);
    expect([shown.over, shown.reading, shown.label]).toEqual([over, reading, label]);
  });
});

describe('the level', () => {
  it.each<[string, DeskSource, string, string, boolean]>([
    ['a guest’s fixed fader', source({ identity: 'tom', slot: 2 }), 'fader', '0.0', false],
    ['a leveller lifting', own({ leveller_db: 4.25 }), 'leveller', '+4.3', false],
    ['a leveller just short of its end', own({ leveller_db: 11.9 }), 'leveller', '+11.9', false],
    ['a leveller at its end, by the smallest margin', own({ leveller_db: 11.95 }), 'leveller', '+11.9', true],
    ['a leveller at its end', own({ leveller_db: -11.97 }), 'leveller', '−12.0', true],
    ['a leveller with no reading', own({ leveller_db: null }), 'leveller', '—', false],
  ])('%s', (_case, strip, kind, figure, marked) => {
    expect(level(strip)).toMatchObject({ kind, figure, marked });
  });
});

describe('the link line', () => {
  it.each<[string, DeskSource, string | null, string, string | null]>([
    ['linked', source({ identity: 'tom', slot: 2 }), null, 'Linked · in the room', null],
    ['the user’s own strip', source({ identity: 'presenter-me-1', slot: 1 }), null, 'You’re in the room · linked', null],
    ['an own studio sending nothing', { ...own(), linked: false }, 'Link degraded', 'nothing arriving from their software', null],
    ['present without audio', source({ identity: 'tom', slot: 2, linked: false }), 'Link degraded', 'no audio reaching the desk', null],
    [
      'gone from the room',
      source({ identity: 'tom', slot: 2, present: false, linked: false, away_ms: 12_500 }),
      'Link degraded',
      'left the room 0:12 ago · kept 30 s',
      'Left the room 0:12 ago; their place on the desk is kept for 30 s.',
    ],
  ])('%s', (_case, strip, chip, text, left) => {
    const line = linkLine(strip, 'presenter-me-1');
    expect([line.chip?.word ?? null, line.text, line.left]).toEqual([chip, text, left]);
  });
});

describe('an own studio’s lines', () => {
  it.each<[string, Partial<OwnStudio>, Step, string | null]>([
    ['too quiet', { leveller_db: 12 }, 'solo', 'Too quiet for the station to make up: the leveller is at its +12 dB. Ask them to raise their software’s output.'],
    ['too loud', { leveller_db: -12 }, 'full', 'Too loud for the station to bring down: the leveller is at its −12 dB. Ask them to lower their software’s output.'],
    ['on Icecast with callers', { way: 'icecast' }, 'callers', 'Callers will hear James about 2 s late. Use SRT for a show with callers.'],
    ['on Icecast below Callers', { way: 'icecast' }, 'guests', null],
    ['on SRT with callers', {}, 'full', null],
  ])('warns %s', (_case, fields, step, warning) => {
    expect(ownStudioLines(own(fields), step)?.warning).toBe(warning);
  });

  it('says how it sends, and whether they hear the station', () => {
    expect(ownStudioLines(own({ way: 'icecast', format: 'AAC 48 kHz' }), 'solo')).toMatchObject({
      monitor: 'Monitor open',
      monitorTitle: 'Their monitor link is open: they hear the station without themselves, your cue, and Talk. Their software sends AAC 48 kHz.',
      steady: 'Icecast · steady 1:35 · about 2 s behind',
    });
    expect(ownStudioLines(own({ monitor: false }), 'solo')).toMatchObject({
      monitor: 'Monitor not open',
      monitorTitle: 'Nobody has their monitor link open. They hear nothing from the station, and Talk is off.',
      steady: 'SRT · steady 1:35',
    });
    expect(ownStudioLines(source({ identity: 'tom', slot: 2 }), 'solo')).toBeNull();
  });
});

describe('a caller’s line', () => {
  it('joins the screener’s line and note', () => {
    expect(callerLine(source({ identity: 'r', slot: 4, caller: { line: 'Roadworks', note: 'Calm' } }))).toBe('Roadworks · Calm');
    expect(callerLine(source({ identity: 'r', slot: 4, caller: { line: '', note: 'Calm' } }))).toBe('Calm');
    expect(callerLine(source({ identity: 'r', slot: 4 }))).toBeNull();
  });
});
