import { describe, expect, it } from 'vitest';
import type { SessionRecord } from '../core/session.svelte';
import { TalkPairs } from '../core/talk-pairs';
import { releaseEverything, releasesHeldKeys } from './held-release';
import { KeyMap, type KeyPress } from './key-map';

const press = (code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  code,
  ctrl: false,
  shift: false,
  alt: false,
  meta: false,
  repeat: false,
  ...mods,
});

describe('letting go of everything held', () => {
  it('ends every talk pair, from keys and from buttons held with the pointer, once', () => {
    const keys = new KeyMap();
    const pairs = new TalkPairs();
    keys.down(press('KeyS'), { tab: 'desk', inTextField: false, dialog: null }, 0);
    pairs.remember('talk:2', { op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom' });
    pairs.remember('seat', { op: 'talk', identity: 'sam', to: 'presenter' });
    keys.down(press('KeyT'), { tab: 'screener', inTextField: false, dialog: null }, 0);

    const released = releaseEverything(keys, pairs);
    expect(released.requests).toEqual([
      { shape: 'command', path: '/api/v1/desk/commands', body: { op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom', on: false } },
      { shape: 'command', path: '/api/v1/desk/commands', body: { op: 'talk', identity: 'sam', on: false } },
    ]);
    expect(released.others).toEqual([{ type: 'screen-talk', held: false }]);
    expect(pairs.talking().size).toBe(0);
    expect(releaseEverything(keys, pairs)).toEqual({ requests: [], others: [] });
  });

  it.each<[string, SessionRecord | null, boolean]>([
    ['a preparing window', { kind: 'staff', role: 'presenter', preparing: true }, true],
    ['a live window', { kind: 'staff', role: 'presenter', preparing: false }, false],
    ['the station key', { kind: 'station', role: 'admin' }, false],
    ['no record', null, false],
  ])('is due when a session record arrives for %s: %s', (_case, record, due) => {
    expect(releasesHeldKeys(record)).toBe(due);
  });
});

describe('who is talked to', () => {
  it('changes its set only when a pair comes or goes', () => {
    const pairs = new TalkPairs();
    const quiet = pairs.talking();
    pairs.remember('talk:2', { op: 'talk_to', identity: 'presenter-maya', to: 'guest-tom' });
    const talking = pairs.talking();
    expect([...talking]).toEqual(['guest-tom']);
    expect(talking).not.toBe(quiet);
    expect(pairs.talking()).toBe(talking);
    expect(pairs.take('talk:2')?.to).toBe('guest-tom');
    expect(pairs.take('talk:2')).toBeNull();
    expect(pairs.talking().size).toBe(0);
  });
});
