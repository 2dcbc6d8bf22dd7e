import { beforeEach, describe, expect, it, vi } from 'vitest';
import { runResets } from '../core/leaving';
import { notes } from '../core/notes.svelte';
import { studio } from '../core/studio.svelte';
import { readSetup, remindOfSetup } from './setup-nag';

const fetchMock = vi.fn<typeof fetch>();
const writeText = vi.fn<(text: string) => Promise<void>>();

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
  vi.stubGlobal('navigator', { clipboard: { writeText } });
  history.replaceState(null, '', '/');
  runResets();
});

describe('the station’s setup', () => {
  it.each([
    ['pending', { status: 'pending', missing: ['time zone', 'fallback files'] }, ['time zone', 'fallback files']],
    ['done', { status: 'done', missing: [] }, null],
  ])('leaves the items to set only while it is %s', async (_case, answer, pending) => {
    fetchMock.mockResolvedValue(Response.json(answer));
    await readSetup();
    expect(studio.setupPending).toEqual(pending);
  });

  it('copies the setup address of the control station and says where to go, for 15 seconds', async () => {
    history.replaceState(null, '', '/?control=https://kestrel.radio.example/');
    studio.setupPending = ['time zone'];
    writeText.mockResolvedValue();

    await remindOfSetup();

    expect(writeText).toHaveBeenCalledWith('https://kestrel.radio.example/setup/');
    expect(notes.note).toMatchObject({
      tone: 'warning',
      title: 'The station’s setup is not finished',
      message:
        'Open https://kestrel.radio.example/setup/ in your browser and sign in as an admin (the address is copied). Still to set: time zone.',
    });
    expect(notes.note!.until - Date.now()).toBeGreaterThan(14_000);
  });

  it('uses the page’s own origin, and still says where to go when copying fails', async () => {
    writeText.mockRejectedValue(new Error('not allowed'));
    await remindOfSetup();
    expect(notes.note?.message).toBe(
      `Open ${location.origin}/setup/ in your browser and sign in as an admin (the address is copied).`,
    );
  });
});
