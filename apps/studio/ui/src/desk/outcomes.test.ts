import { describe, expect, it } from 'vitest';
import { CommandError, RequestError } from '../core/station-errors';
import { maya, onAir, tom } from './desk-fixtures';
import type { DeskSnapshot } from './desk-view';
import { commandFailure, successNote, whoKeepsTheAir } from './outcomes';

describe('a failed command', () => {
  it.each<[string, unknown, string, boolean]>([
    ['refused by the station', new CommandError('Nobody with that identity is on the desk.', 404), 'Nobody with that identity is on the desk.', false],
    ['refused because the window is now preparing', new CommandError('This window is preparing.', 409), 'This window is preparing.', true],
    ['a JSON request in conflict', new RequestError('Taken.', 409, null, {}), 'Taken.', false],
    ['a network failure', new Error('Failed to fetch'), 'Failed to fetch', false],
  ])('%s', (_case, failure, message, reread) => {
    expect(commandFailure(failure)).toEqual({
      note: { tone: 'warning', title: 'Not done', message, ms: 6000 },
      rereadSession: reread,
    });
  });
});

describe('who keeps the air', () => {
  it.each<[string, DeskSnapshot, string]>([
    ['one person', onAir({ sources: [maya(), tom()] }), 'Maya keeps the air.'],
    ['three people', onAir({ sources: [maya(), tom({ on_air: true }), tom({ identity: 'x', name: 'Lee Park', slot: 3, on_air: true })] }), 'Maya, Tom and Lee keep the air.'],
    ['automation', onAir({ sources: [], mode: 'auto' }), 'Automation holds the air.'],
    ['the fallback, with no automation', onAir({ sources: [], mode: null }), 'Listeners hear the fallback.'],
    ['nobody', onAir({ sources: [] }), 'Nobody is on air.'],
  ])('%s', (_case, view, words) => {
    expect(whoKeepsTheAir(view)).toBe(words);
  });
});

describe('the words of a success', () => {
  it('says a command whose snapshot shows the change says nothing more', () => {
    expect(successNote({ kind: 'apply' }, onAir(), false)).toBeNull();
  });

  it('passes on the station’s words for a restart', () => {
    expect(successNote({ kind: 'restarting' }, { words: 'Back in a few seconds.' }, false)).toMatchObject({
      title: 'Playout is restarting',
      message: 'Back in a few seconds.',
    });
  });

  it('tells the user they left the room, who has the air, and how to come back', () => {
    const after = onAir({ sources: [tom({ on_air: true })] });
    expect(successNote({ kind: 'pass-ended', identity: 'me', own: true, first: 'Maya' }, after, true)?.message).toBe(
      'You are off air and your microphone link is closed. Tom keeps the air. Join with my microphone… makes the link again.',
    );
    expect(successNote({ kind: 'pass-ended', identity: 'me', own: true, first: 'Maya' }, after, false)?.message).toBe(
      'You are off air and your microphone link is closed. Tom keeps the air.',
    );
  });

  it('says another person’s pass is over', () => {
    expect(successNote({ kind: 'pass-ended', identity: 'guest-tom', own: false, first: 'Tom' }, onAir(), false)).toMatchObject({
      title: 'Pass ended',
      message: 'Tom is out of the room and their link no longer works. Send a new invitation if they are to come back.',
    });
  });

  it('says a host is turned away', () => {
    expect(successNote({ kind: 'disconnected', first: 'James' }, null, false)?.title).toBe('James is disconnected');
  });
});
