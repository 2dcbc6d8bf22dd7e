import { describe, expect, it } from 'vitest';
import { caller } from '../core/caller-fixture';
import type { QueueCaller } from '../core/snapshot';
import { SELECT_FIRST, sendButton } from './send-button';

describe('the Send button', () => {
  it.each<[string, QueueCaller | null, string, string | null]>([
    ['nothing selected', null, 'Send to desk', SELECT_FIRST],
    ['a waiting caller with consent', caller({ identity: 'ann' }), 'Send to desk', null],
    ['no consent, though selected and linked', caller({ identity: 'ann', consent: null }), 'Send to desk', 'No consent to record on file'],
    [
      'a dropped link',
      caller({ identity: 'ann', name: 'Ann Lee', dropped_ms: 1 }),
      'Send to desk',
      'Ann’s link dropped, so they cannot go to the desk.',
    ],
    ['declined by the presenter', caller({ identity: 'ann', declined: { at_ms: 1, reason: 'not now' } }), 'Send again', null],
  ])('%s', (_case, selected, label, off) => {
    expect(sendButton(selected)).toEqual({ label, off });
  });
});
