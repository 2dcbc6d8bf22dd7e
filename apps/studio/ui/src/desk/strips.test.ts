import { describe, expect, it } from 'vitest';
import type { Step } from '../core/steps';
import { deskDown, maya, NOW, onAir, playoutDown, source, stepRecord, tom } from './desk-fixtures';
import type { DeskSnapshot, DeskSource, OwnStudio } from './desk-view';
import type { KeptPlace } from './kept-place';
import { emptyStage, soloNote, stageAndRow, stageHeading } from './stage';
import { stripKeyLabels } from './strip-keys';
import { layoutStrips, ownSeatIdentity, playoutStripLines, type StripInputs } from './strips';

const NOBODY: ReadonlySet<string> = new Set();

function inputs(fields: Partial<StripInputs> = {}): StripInputs {
  return { inForce: 'full', kept: null, talking: NOBODY, ownIdentity: null, ...fields };
}

const studio = (fields: Partial<OwnStudio> = {}): OwnStudio => ({
  key: 'key-james',
  show: 'late-lounge',
  way: 'icecast',
  format: 'MP3 128 kbit/s',
  monitor: true,
  leveller_db: 1.5,
  connected_ms: 95_000,
  ...fields,
});

const james = (fields: Partial<DeskSource> = {}) =>
  source({ identity: 'james', name: 'James Holt', role: 'source', slot: 3, source: studio(), ...fields });
const rosa = (fields: Partial<DeskSource> = {}) =>
  source({ identity: 'rosa', name: 'Rosa Delgado', role: 'caller', slot: 4, caller: { sent: true, taken: false, name_on_air: 'Rosa' }, ...fields });

const kept: KeptPlace = { key: 'key-lee', identity: 'source-lee', name: 'Lee Park', slot: 5, lost_ms: NOW, until_ms: NOW, covered: true, back: false };

describe('the six strips', () => {
  const view = onAir({ sources: [maya(), tom(), james(), rosa()] });
  const strips = layoutStrips(view, inputs({ kept }));

  it('holds each source on its strip, the kept place on its own, and playout on 6', () => {
    expect(strips.map((s) => [s.slot, s.kind, s.name])).toEqual([
      [1, 'source', 'Maya Okafor'],
      [2, 'source', 'Tom Reyes'],
      [3, 'source', 'James Holt'],
      [4, 'source', 'Rosa'],
      [5, 'kept', 'Lee Park'],
      [6, 'playout', 'Playout'],
    ]);
  });

  it('labels each strip by its role', () => {
    expect(strips.map((s) => s.role?.label)).toEqual([
      'Presenter',
      'Guest',
      'Own studio',
      'Caller · sent by the screener',
      'Own studio',
      'Liquidsoap 2.5',
    ]);
    expect(strips.map((s) => s.role?.glyph)).toEqual(['g-mic', 'g-browser', 'g-disc', 'g-phone', 'g-disc', 'g-playout']);
  });

  it('says how an own studio sends, and who the others are', () => {
    expect(strips.map((s) => s.detail).slice(0, 4)).toEqual(['presenter-maya', 'guest-tom', 'Icecast · late-lounge', 'rosa']);
  });

  it('shows each strip’s keys', () => {
    expect(strips[3]?.keys).toEqual({ on: '4', cue: 'R', talk: 'F', mute: 'V' });
    expect(stripKeyLabels(6)).toEqual({ on: '6', cue: 'Y', talk: 'H', mute: 'N' });
  });

  it('chips each strip', () => {
    expect(strips.map((s) => s.chip.word)).toEqual(['On air', 'Standby', 'Standby', 'Ready', 'Link lost', 'Standby']);
  });

  it('notes who hears the programme', () => {
    expect(strips.map((s) => s.mixNote)).toEqual([
      'Hears the programme',
      'Own mix-minus',
      'Own mix-minus',
      'Own mix-minus',
      'nothing arriving',
      'Takes the desk into the programme',
    ]);
  });

  it('gives each strip its own action', () => {
    expect(strips.map((s) => s.ownAction?.label ?? null)).toEqual(['End pass', 'End pass', 'Disconnect', 'Drop', null, null]);
    const own = layoutStrips(view, inputs({ ownIdentity: 'presenter-maya' }))[0]?.ownAction;
    expect(own?.label).toBe('Leave');
    expect(own?.perform).toEqual({ type: 'end-pass', identity: 'presenter-maya' });
  });

  it('offers Drop only on strip 4', () => {
    const elsewhere = layoutStrips(onAir({ sources: [rosa({ slot: 2 })] }), inputs());
    expect(elsewhere[1]?.ownAction).toBeNull();
  });

  it('says a caller’s label by the step and whether the call was taken', () => {
    const taken = onAir({ sources: [rosa({ caller: { sent: true, taken: true } })] });
    expect(layoutStrips(taken, inputs())[3]?.role?.label).toBe('Caller · from the screener');
    expect(layoutStrips(taken, inputs({ inForce: 'callers' }))[3]?.role?.label).toBe('Caller · you took the call');
  });

  it('lights On as open while automation holds the air', () => {
    expect(layoutStrips(onAir({ mode: 'auto' }), inputs())[0]?.onLit).toBe('open');
    expect(strips[0]?.onLit).toBe('on air');
    expect(strips[1]?.onLit).toBeNull();
  });

  it('lights Talk while its person is talked to', () => {
    const talking = layoutStrips(view, inputs({ talking: new Set(['guest-tom']) }));
    expect(talking.map((s) => s.talking)).toEqual([false, true, false, false, false, false]);
  });

  it('reads an empty strip as Playout down while playout is down', () => {
    const down = layoutStrips(playoutDown(), inputs());
    expect([down[2]?.kind, down[2]?.chip.word]).toEqual(['empty', 'Playout down']);
  });

  it('gives the same layout back for the same snapshot and inputs', () => {
    const same = inputs();
    expect(layoutStrips(view, same)).toBe(layoutStrips(view, same));
    expect(layoutStrips(view, inputs({ inForce: 'callers' }))).not.toBe(layoutStrips(view, same));
  });
});

describe('when Talk is off', () => {
  it.each<[string, DeskSnapshot, Step, number, string | null]>([
    ['a guest', onAir(), 'guests', 2, null],
    ['the presenter at Solo', onAir(), 'solo', 1, 'Talk needs someone to talk to. It comes with Guests.'],
    ['an empty strip', onAir(), 'full', 4, 'Talk needs someone to talk to. It comes with Guests.'],
    ['an own studio with its monitor closed', onAir({ sources: [james({ source: studio({ monitor: false }) })] }), 'full', 3, 'James’ monitor link is not open, so they would not hear you.'],
  ])('%s', (_case, view, inForce, slot, why) => {
    expect(layoutStrips(view, inputs({ inForce }))[slot - 1]?.talkOff).toBe(why);
  });
});

describe('the playout strip', () => {
  it.each<[string, DeskSnapshot, string[]]>([
    ['up', onAir(), ['SRT connected 1:02:05']],
    ['lost', playoutDown(61_000), ['SRT link lost 1:01 ago · room alive', 'Listeners hear nothing of the room until playout is back. Restart it with ⌃R twice.']],
    ['never connected', playoutDown(null), ['Playout has not connected · room alive', 'Listeners hear nothing of the room until playout is back. Restart it with ⌃R twice.']],
  ])('%s', (_case, view, lines) => {
    expect(playoutStripLines(view)).toEqual(lines);
  });
});

describe('the stage and the Not on air row', () => {
  const view = onAir({ sources: [maya(), tom(), james({ on_air: true }), rosa()] });
  const names = (strips: { name: string }[] | null) => strips?.map((s) => s.name) ?? null;

  it('puts who is on air on the stage and the rest, with playout, in the row', () => {
    const { stage, row } = stageAndRow(layoutStrips(view, inputs({ kept })), 'guests', null);
    expect(names(stage)).toEqual(['Maya Okafor', 'James Holt', 'Lee Park']);
    expect(names(row)).toEqual(['Tom Reyes', 'Rosa', 'Playout']);
  });

  it('puts everyone on the stage at Solo but the next show’s host', () => {
    const { stage, row } = stageAndRow(layoutStrips(view, inputs()), 'solo', 'james');
    expect(names(stage)).toEqual(['Maya Okafor', 'Tom Reyes', 'Rosa']);
    expect(row).toBeNull();
  });

  it('is headed by the show’s title', () => {
    expect(stageHeading(view)).toBe('Morning Tide');
    expect(stageHeading(onAir({ show: { title: '' } }))).toBe('No show set');
  });
});

describe('an empty stage', () => {
  const rowOf = (view: DeskSnapshot) => stageAndRow(layoutStrips(view, inputs()), 'guests', null).row;

  it('says the desk is not answering', () => {
    expect(emptyStage(deskDown(), null, true, false)).toMatchObject({ title: 'No desk', text: 'the desk did not answer the control plane' });
    expect(emptyStage(deskDown(null), null, true, false).text).toBe('Waiting for the control plane.');
  });

  it.each<[string, DeskSource[], string]>([
    ['one own studio', [james()], 'James Holt is standing by from their own studio under '],
    ['one guest', [tom()], 'Tom Reyes has joined and waits under '],
    ['several people', [tom(), james()], '2 people have joined and wait under '],
  ])('points at the row for %s', (_case, sources, before) => {
    const view = onAir({ sources });
    const empty = emptyStage(view, rowOf(view), true, false);
    expect(empty.title).toBe('Nobody is on air');
    expect(empty.row).toEqual({ before, label: 'Not on air', after: ', below. Press their number, 1 to 5, to put them on air.' });
  });

  it('invites, and tells a station-key window how to join', () => {
    const view = onAir({ sources: [] });
    const empty = emptyStage(view, rowOf(view), true, true);
    expect(empty.title).toBe('Nobody is in the room yet');
    expect(empty.invite).toBe(true);
    expect(empty.stationKeyNote).toMatch(/^This window is signed in with the station key/);
    expect(emptyStage(view, rowOf(view), false, false)).toMatchObject({ invite: false, stationKeyNote: null });
  });
});

describe('the Solo note on the stage', () => {
  it('names the show at Solo', () => {
    expect(soloNote(onAir(), 'solo', false, false)).toEqual({
      title: 'Just you on this show',
      text: 'Morning Tide runs at Solo. Guests, callers and the screener’s seat are switched off, so nobody can arrive unannounced.',
      button: 'Move up a step…',
    });
    expect(soloNote(onAir({ step: stepRecord('solo', { show: null }) }), 'solo', false, false)?.text).toMatch(/^The station runs at Solo\. /);
  });

  it.each<[string, DeskSnapshot, Step, boolean, boolean]>([
    ['above Solo', onAir(), 'guests', false, false],
    ['beside the Next panel', onAir(), 'solo', true, false],
    ['beside the own-link box', onAir(), 'solo', false, true],
    ['with the desk not answering', deskDown(), 'solo', false, false],
  ])('stays away %s', (_case, view, step, next, box) => {
    expect(soloNote(view, step, next, box)).toBeNull();
  });
});

describe('the user’s own identity in a seat', () => {
  it('is the seat, “-me-” and the account id without hyphens', () => {
    expect(ownSeatIdentity('presenter', '3f2a-77c1-90')).toBe('presenter-me-3f2a77c190');
    expect(ownSeatIdentity('screener', '3f2a-77c1-90')).toBe('screener-me-3f2a77c190');
    expect(ownSeatIdentity('presenter', undefined)).toBeNull();
  });
});
