import { describe, expect, it } from 'vitest';
import type { Step } from '../core/steps';
import type { DeskAction } from './actions';
import { caller, onAir } from './desk-fixtures';
import { featureState, offTitle, stepOffNote, stepRefusal, type Feature, type StepOffKind } from './desk-steps';

describe('which features a step shows', () => {
  it.each<[Feature, Step, Step, string]>([
    ['dump', 'callers', 'callers', 'on'],
    ['dump', 'guests', 'guests', 'hidden'],
    ['dump', 'guests', 'full', 'off'],
    ['delay-panel', 'solo', 'full', 'off'],
    ['not-on-air-row', 'guests', 'guests', 'on'],
    ['invite', 'solo', 'solo', 'hidden'],
    ['invite-dj', 'callers', 'callers', 'hidden'],
    ['picture', 'full', 'full', 'on'],
    ['handover', 'callers', 'full', 'off'],
    ['screener-tab', 'callers', 'full', 'off'],
    ['talk-screener', 'guests', 'full', 'off'],
  ])('%s at %s, showing %s: %s', (feature, inForce, effective, state) => {
    expect(featureState(feature, inForce, effective)).toBe(state);
  });

  it('titles a switched-off feature with when it comes on', () => {
    expect(offTitle('dump', 'guests')).toBe('Dump is off at Guests. It comes on at Callers.');
    expect(offTitle('handover', 'callers')).toBe('The handover is off at Callers. It comes on at Full.');
    expect(offTitle('talk-screener', 'solo')).toBe('Talk to the screener is off at Solo. It comes with Full.');
    expect(offTitle('picture', 'guests')).toBe('The picture is held on the slate at Guests. Switching it comes with Full.');
  });
});

describe('the step rules for actions', () => {
  const quiet = onAir({ callers: [caller({ identity: 'rosa' })] });
  const callerOnStrip = onAir({ callers: [caller({ identity: 'rosa', slot: 2 })] });
  const callerOnAir = onAir({ callers: [caller({ identity: 'rosa', on_air: true })] });

  it.each<[string, DeskAction, Step, Step, typeof quiet, StepOffKind | null]>([
    ['Dump below Callers', { type: 'dump' }, 'guests', 'full', quiet, 'dump'],
    ['arming Dump below Callers', { type: 'arm', what: 'dump' }, 'guests', 'guests', quiet, 'dump'],
    ['Dump at Callers', { type: 'dump' }, 'callers', 'callers', quiet, null],
    ['Drop at Guests with nobody on the line', { type: 'drop' }, 'guests', 'guests', quiet, 'drop'],
    ['Drop at Guests with a caller on a strip', { type: 'drop' }, 'guests', 'guests', callerOnStrip, null],
    ['Drop at Solo with a caller on air', { type: 'arm', what: 'drop' }, 'solo', 'solo', callerOnAir, null],
    ['talking to the screener below Full', { type: 'talk-seat', held: true }, 'callers', 'full', quiet, 'talk-screener'],
    ['letting go of talk to the screener below Full', { type: 'talk-seat', held: false }, 'callers', 'callers', quiet, null],
    ['the handover below Full', { type: 'handover' }, 'callers', 'full', quiet, 'handover'],
    ['the picture below Full', { type: 'picture' }, 'guests', 'full', quiet, 'picture'],
    ['the picture at Full', { type: 'picture' }, 'full', 'full', quiet, null],
    ['taking a caller at Callers', { type: 'take-caller' }, 'callers', 'callers', quiet, null],
    // Showing everything raises the effective step to Full; the lines stay open.
    ['taking a caller at Callers while showing everything', { type: 'take-caller' }, 'callers', 'full', quiet, null],
    ['taking a caller at Guests while showing everything', { type: 'take-caller' }, 'guests', 'full', quiet, 'take-caller'],
    ['taking a caller at Full', { type: 'take-caller' }, 'full', 'full', quiet, 'take-caller'],
    ['the Screener tab below Full', { type: 'tab', tab: 'screener' }, 'callers', 'callers', quiet, 'screener-tab'],
    ['the chat below Full', { type: 'tab', tab: 'chat' }, 'guests', 'guests', quiet, 'screener-tab'],
    ['the Screener tab while showing everything', { type: 'tab', tab: 'screener' }, 'callers', 'full', quiet, null],
    ['sending a caller from a Screener tab only shown', { type: 'send' }, 'callers', 'full', quiet, 'screener-tab'],
    ['T on a Screener tab only shown', { type: 'screen-talk', held: true }, 'callers', 'full', quiet, 'screener-tab'],
    ['letting go of T below Full', { type: 'screen-talk', held: false }, 'callers', 'full', quiet, null],
    ['sending a caller at Full', { type: 'send' }, 'full', 'full', quiet, null],
    ['the Carts tab at Solo', { type: 'tab', tab: 'carts' }, 'solo', 'solo', quiet, null],
    ['an On key at Solo', { type: 'on', slot: 1 }, 'solo', 'solo', quiet, null],
  ])('%s', (_case, action, inForce, effective, view, refused) => {
    expect(stepRefusal(action, inForce, effective, view)).toBe(refused);
  });
});

describe('the step notes', () => {
  it.each<[StepOffKind, Step, string, string]>([
    ['dump', 'guests', 'Dump is off at Guests', 'This show runs at Guests, so there is nothing for Dump to do. It comes on at Callers.'],
    ['drop', 'solo', 'Drop is off at Solo', 'This show runs at Solo, so there is no caller to drop. Call-in comes with Callers.'],
    ['take-caller', 'guests', 'Taking a caller is off at Guests', 'This show runs at Guests, so the lines are closed. Call-in comes with Callers.'],
    ['screener-tab', 'callers', 'The Screener tab is off at Callers', 'This show runs at Callers, so nobody is on the phones. The Screener tab comes with Full.'],
    ['talk-screener', 'guests', 'Talk to the screener is off at Guests', 'This show runs at Guests, so the screener’s seat is empty. It comes with Full.'],
    ['handover', 'callers', 'The handover is off at Callers', 'This show runs at Callers, so there is no next DJ to hand over to. It comes on at Full.'],
    ['picture', 'solo', 'The picture is held on the slate at Solo', 'This show runs at Solo, so the slate holds the picture. Switching it comes with Full.'],
  ])('%s at %s', (kind, step, title, message) => {
    expect(stepOffNote(kind, step)).toEqual({ kind, title, message });
  });

  it('says nothing when a caller cannot be taken at Full', () => {
    expect(stepOffNote('take-caller', 'full')).toBeNull();
  });
});
