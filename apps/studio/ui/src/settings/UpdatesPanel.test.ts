import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../core/bridge';
import { held } from '../core/held.svelte';
import { studio } from '../core/studio.svelte';
import { DISABLED, answer, FakeChannel, Frames, freshUpdateWorld, ON_AIR_2, pending, studioOnAir } from './update-fixtures';
import UpdatesPanel from './UpdatesPanel.svelte';
import { updateState, type Check, type Phase } from './update-state.svelte';

vi.mock('../core/bridge', () => ({ invoke: vi.fn(), loadBridge: vi.fn() }));
vi.mock('../core/in-app', () => ({ inApp: vi.fn() }));

const invokeMock = vi.mocked(invoke);
let frames: Frames;

const SIGNATURE =
  'The update is checked against the project’s signature before anything is installed. The studio app restarts when it is done; nothing happens until you ask.';
const NO_KEY =
  'This build does not update itself: it was made without the project’s update key. Install a newer package by hand when there is one.';
const KEPT =
  "Version 1.0.5 is kept from before the last update. If this version misbehaves, roll back to it; the studio app restarts, and stops pointing at this version until a newer one is out (it stays here, marked as the one you rolled back from). A version older than 1.0.5 does not read 1.0.5's list of stations, so after rolling back to one you sign in again.";

/** The panel's texts, one per paragraph, heading or button, as a reader meets them. */
function texts(): string[] {
  const panel = document.querySelector('[data-panel="settings.updates"]');
  if (!panel) return [];
  return [...panel.querySelectorAll('h2, span, p, button')].map((node) => {
    const text = (node.textContent ?? '').replace(/\s+/g, ' ').trim();
    return node instanceof HTMLButtonElement && node.disabled ? `[${text}] (disabled)` : node.tagName === 'BUTTON' ? `[${text}]` : text;
  });
}

/** Renders the panel over a state set beforehand; the answer is in, so opening it asks nothing. */
function show(check: Check | null, phase: Phase = 'idle', extra: Partial<typeof updateState> = {}): void {
  updateState.check = check;
  updateState.checkedAt = check ? new Date(2026, 11, 1, 14, 5).getTime() : null;
  updateState.phase = phase;
  Object.assign(updateState, extra);
  render(UpdatesPanel);
}

beforeEach(() => {
  frames = freshUpdateWorld();
});

describe('what the updates panel shows', () => {
  it.each<[string, Check, Phase, Partial<typeof updateState>, string[]]>([
    ['a build without the update key', DISABLED, 'idle', {}, ['Updates', 'Tarnwell 1.1.0', NO_KEY]],
    [
      'the latest version',
      answer(null),
      'idle',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'You have the latest version.', `Checked ${new Date(2026, 11, 1, 14, 5).toLocaleTimeString(undefined, { timeStyle: 'short' })}.`, '[Check now]'],
    ],
    [
      'the latest version while checking again',
      answer(null),
      'checking',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'You have the latest version.', expect.stringMatching(/^Checked /), '[Checking…] (disabled)'],
    ],
    [
      'a version on offer',
      answer({ version: '1.2.0', notes: 'Faster start.', date: 1_796_119_200 }),
      'idle',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'Version 1.2.0 is available.', expect.stringMatching(/^Released .*2026\.$/), 'Faster start.', '[Download and install]', '[Check again]', SIGNATURE],
    ],
    [
      'the version rolled back from',
      answer({ version: '1.2.0', skipped: true }),
      'idle',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'Version 1.2.0 is available.', 'You rolled back from this version.', '[Download and install]', '[Check again]', SIGNATURE],
    ],
    [
      'a downloaded version',
      answer({ version: '1.2.0', downloaded: true }),
      'idle',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'Version 1.2.0 is available.', '[Install and restart]', '[Check again]', SIGNATURE],
    ],
    [
      'a download with its size',
      answer({ version: '1.2.0' }),
      'downloading',
      { progress: { done: 12_345_678, total: 40_000_000 } },
      ['Updates', 'Tarnwell 1.1.0', 'Version 1.2.0 is available.', '[Downloading…] (disabled)', '[Check again] (disabled)', '12.3 MB of 40.0 MB (30 %)'],
    ],
    [
      'a download without its size',
      answer({ version: '1.2.0' }),
      'downloading',
      { progress: { done: 12_345_678, total: null } },
      ['Updates', 'Tarnwell 1.1.0', 'Version 1.2.0 is available.', '[Downloading…] (disabled)', '[Check again] (disabled)', '12.3 MB'],
    ],
    [
      'an install under way',
      answer({ version: '1.2.0', downloaded: true }),
      'installing',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'Version 1.2.0 is available.', '[Installing…] (disabled)', '[Check again] (disabled)', SIGNATURE],
    ],
    [
      'an install the station refused',
      answer({ version: '1.2.0', downloaded: true }),
      'idle',
      { error: `The update was not installed: ${ON_AIR_2}` },
      ['Updates', 'Tarnwell 1.1.0', `The update was not installed: ${ON_AIR_2}`, '[Check again]'],
    ],
    [
      'a kept version',
      answer(null, '1.0.5'),
      'idle',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'You have the latest version.', expect.stringMatching(/^Checked /), '[Check now]', KEPT, '[Roll back to 1.0.5]'],
    ],
    [
      'a rollback under way',
      answer(null, '1.0.5'),
      'rolling-back',
      {},
      ['Updates', 'Tarnwell 1.1.0', 'You have the latest version.', expect.stringMatching(/^Checked /), '[Check now] (disabled)', KEPT, '[Rolling back…] (disabled)'],
    ],
  ])('for %s', (_case, check, phase, extra, expected) => {
    show(check, phase, extra);
    expect(texts()).toEqual(expected);
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it('marks an offer as good news unless it is the version rolled back from', () => {
    show(answer({ version: '1.2.0' }));
    expect(screen.getByText('Version 1.2.0 is available.').parentElement?.classList.contains('good')).toBe(true);
    document.body.innerHTML = '';
    show(answer({ version: '1.2.0', skipped: true }));
    expect(screen.getByText('Version 1.2.0 is available.').parentElement?.classList.contains('good')).toBe(false);
  });

  it('checks when it opens with no answer yet, saying so meanwhile', async () => {
    const call = pending();
    invokeMock.mockImplementation(() => call.promise as Promise<never>);
    render(UpdatesPanel);
    flushSync();
    expect(invokeMock).toHaveBeenCalledWith('update_check');
    expect(texts()).toEqual(['Updates', 'Checking for updates…']);

    call.resolve(answer({ version: '1.2.0' }));
    await vi.waitFor(() => expect(texts()).toContain('Version 1.2.0 is available.'));
    expect(texts()).toContain('Tarnwell 1.1.0');
  });
});

describe('the on-air guard in the panel', () => {
  it('disables installing and rolling back while strips are on air, and says why', () => {
    studio.view = studioOnAir(2);
    show(answer({ version: '1.2.0' }, '1.0.5'));
    expect(texts()).toEqual([
      'Updates',
      'Tarnwell 1.1.0',
      'Version 1.2.0 is available.',
      ON_AIR_2,
      '[Download and install] (disabled)',
      '[Check again]',
      SIGNATURE,
      KEPT,
      '[Roll back to 1.0.5] (disabled)',
    ]);
  });

  it('follows the studio: the buttons come back when the strips go off air', () => {
    studio.view = studioOnAir(2);
    show(answer({ version: '1.2.0' }));
    studio.view = studioOnAir(0);
    flushSync();
    expect(texts()).not.toContain(ON_AIR_2);
    expect(screen.getByRole('button', { name: 'Download and install' })).toHaveProperty('disabled', false);
  });

  it('says why rolling back waits when nothing is on offer', () => {
    studio.view = studioOnAir(2);
    show(answer(null, '1.0.5'));
    expect(texts().slice(-3)).toEqual([ON_AIR_2, KEPT, '[Roll back to 1.0.5] (disabled)']);
  });

  it('cautions, without blocking, when the studio has no view of the desk', () => {
    studio.view = null;
    show(answer({ version: '1.2.0' }));
    expect(texts()).toContain('The studio cannot see the desk, so it cannot tell whether a show is on air.');
    expect(screen.getByRole('button', { name: 'Download and install' })).toHaveProperty('disabled', false);
  });

  it('warns when a talk key held stopped the download, and downloads nothing', async () => {
    show(answer({ version: '1.2.0' }));
    held.talking = new Set(['person-1']);
    await fireEvent.click(screen.getByRole('button', { name: 'Download and install' }));
    held.talking = new Set();
    flushSync();
    expect(invokeMock).not.toHaveBeenCalled();
    expect(texts()).toContain('A talk key is held. Updating waits until nothing is open on the desk.');
  });

  it('offers to install a package that came in while a show went on air', async () => {
    show(answer({ version: '1.2.0' }));
    const download = pending();
    invokeMock.mockImplementation((name: string) =>
      (name === 'update_download' ? download.promise : Promise.reject(`unexpected ${name}`)) as Promise<never>,
    );

    await fireEvent.click(screen.getByRole('button', { name: 'Download and install' }));
    await vi.waitFor(() => expect(FakeChannel.made).toHaveLength(1));
    FakeChannel.made[0]!.send({ done: 20_000_000, total: 40_000_000 });
    frames.run();
    flushSync();
    expect(texts()).toContain('20.0 MB of 40.0 MB (50 %)');

    studio.view = studioOnAir(2);
    download.resolve(null);
    await vi.waitFor(() => expect(updateState.phase).toBe('idle'));
    flushSync();
    studio.view = studioOnAir(0);
    flushSync();

    expect(texts()).toContain('[Install and restart]');
    expect(texts()).toContain(ON_AIR_2);
    expect(invokeMock.mock.calls.map(([name]) => name)).toEqual(['update_download']);
  });
});
