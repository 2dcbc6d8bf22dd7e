import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from '../core/bridge';
import { held } from '../core/held.svelte';
import { inApp } from '../core/in-app';
import { studio } from '../core/studio.svelte';
import { answer, FakeChannel, Frames, freshUpdateWorld, ON_AIR_2, pending, studioOnAir } from './update-fixtures';
import { TALK_HELD } from './update-guard';
import { updateNotice } from './update-notice.svelte';
import { CHECK_AFTER_MS, checkAfterStart, updateState, type Phase } from './update-state.svelte';

vi.mock('../core/bridge', () => ({ invoke: vi.fn(), loadBridge: vi.fn() }));
vi.mock('../core/in-app', () => ({ inApp: vi.fn() }));

const invokeMock = vi.mocked(invoke);
let frames: Frames;

/** The commands called, by name, in order. */
function called(): string[] {
  return invokeMock.mock.calls.map(([name]) => name);
}

/** Answers each command from a table; a command missing from it fails the test. */
function answers(table: Record<string, () => Promise<unknown>>): void {
  invokeMock.mockImplementation((name: string) => {
    const reply = table[name];
    if (!reply) throw new Error(`unexpected command ${name}`);
    return reply() as Promise<never>;
  });
}

async function settle(): Promise<void> {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
}

beforeEach(() => {
  frames = freshUpdateWorld();
});

afterEach(() => {
  vi.useRealTimers();
  held.talking = new Set();
});

describe('checking for updates', () => {
  it('keeps the answer with its time and announces a version that is not skipped', async () => {
    const call = pending();
    answers({ update_check: () => call.promise });
    const started = Date.now();

    const running = updateState.runCheck();
    expect(updateState.phase).toBe('checking');
    call.resolve(answer({ version: '1.2.0' }, '1.0.5'));
    await running;

    expect(updateState.phase).toBe('idle');
    expect(updateState.check).toEqual(answer({ version: '1.2.0' }, '1.0.5'));
    expect(updateState.checkedAt).toBeGreaterThanOrEqual(started);
    expect(updateNotice.version).toBe('1.2.0');
  });

  it.each([
    ['the version rolled back from', answer({ version: '1.2.0', skipped: true })],
    ['no update', answer(null)],
    ['a build that does not update itself', { enabled: false, current: '1.1.0', available: null, previous: null }],
  ])('announces nothing for %s', async (_case, reply) => {
    updateNotice.version = '1.0.9';
    answers({ update_check: () => Promise.resolve(reply) });
    await updateState.runCheck();
    expect(updateNotice.version).toBeNull();
  });

  it.each([
    ['a sentence', 'update endpoint did not respond with a successful status code'],
    ['an error', new Error('update endpoint did not respond with a successful status code')],
  ])('says why a check failed, from %s, and keeps the last answer', async (_case, failure) => {
    answers({ update_check: () => Promise.resolve(answer(null)) });
    await updateState.runCheck();
    answers({ update_check: () => Promise.reject(failure) });

    await updateState.runCheck();

    expect(updateState.error).toBe(
      'Could not check for updates: update endpoint did not respond with a successful status code',
    );
    expect(updateState.phase).toBe('idle');
    expect(updateState.check).toEqual(answer(null));
  });

  it('clears the last failure when a check starts', async () => {
    updateState.error = 'Could not roll back: no earlier version is kept';
    answers({ update_check: () => Promise.resolve(answer(null)) });
    await updateState.runCheck();
    expect(updateState.error).toBe('');
  });

  it.each<[string, boolean, Phase]>([
    ['in a plain browser', false, 'idle'],
    ['while a download runs', true, 'downloading'],
    ['while another check runs', true, 'checking'],
  ])('asks nothing %s', async (_case, app, phase) => {
    vi.mocked(inApp).mockReturnValue(app);
    updateState.phase = phase;
    await updateState.runCheck();
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

describe('the check after start-up', () => {
  it('runs once, 20 seconds after the interface starts', async () => {
    vi.useFakeTimers();
    answers({ update_check: () => Promise.resolve(answer({ version: '1.2.0' })) });

    checkAfterStart();
    vi.advanceTimersByTime(CHECK_AFTER_MS - 1);
    expect(invokeMock).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    await settle();

    expect(called()).toEqual(['update_check']);
    expect(updateNotice.version).toBe('1.2.0');
    vi.advanceTimersByTime(10 * CHECK_AFTER_MS);
    expect(called()).toEqual(['update_check']);
  });

  it('is cancelled by a teardown before then', () => {
    vi.useFakeTimers();
    const stop = checkAfterStart();
    vi.advanceTimersByTime(CHECK_AFTER_MS - 1);
    stop();
    vi.advanceTimersByTime(CHECK_AFTER_MS);
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it('is never set in a plain browser', () => {
    vi.useFakeTimers();
    vi.mocked(inApp).mockReturnValue(false);
    checkAfterStart();
    vi.advanceTimersByTime(2 * CHECK_AFTER_MS);
    expect(invokeMock).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('installing', () => {
  it('downloads with a progress channel, then installs', async () => {
    updateState.check = answer({ version: '1.2.0' });
    const download = pending();
    const install = pending();
    answers({ update_download: () => download.promise, update_install: () => install.promise });

    const running = updateState.install();
    await settle();
    expect(updateState.phase).toBe('downloading');
    expect(updateState.progress).toEqual({ done: 0, total: null });
    expect(called()).toEqual(['update_download']);
    const [channel] = FakeChannel.made;
    expect(invokeMock.mock.calls[0]?.[1]).toEqual({ progress: channel });
    expect(JSON.stringify(invokeMock.mock.calls[0]?.[1])).toBe('{"progress":"__CHANNEL__:1"}');

    download.resolve(null);
    await settle();
    expect(channel?.closed).toBe(true);
    expect(updateState.phase).toBe('installing');
    expect(updateState.check?.available?.downloaded).toBe(true);
    expect(called()).toEqual(['update_download', 'update_install']);

    install.resolve(null);
    await running;
    expect(updateState.phase).toBe('idle');
    expect(updateState.progress).toBeNull();
  });

  it('draws only the latest progress, once per animation frame', async () => {
    updateState.check = answer({ version: '1.2.0' });
    const download = pending();
    answers({ update_download: () => download.promise, update_install: () => pending().promise });

    void updateState.install();
    await settle();
    const channel = FakeChannel.made[0]!;
    for (let done = 1; done <= 1000; done += 1) channel.send({ done: done * 1000, total: 4_000_000 });
    expect(frames.requested).toBe(1);
    expect(updateState.progress).toEqual({ done: 0, total: null });

    frames.run();
    expect(updateState.progress).toEqual({ done: 1_000_000, total: 4_000_000 });
    channel.send({ done: 2_000_000, total: 4_000_000 });
    expect(frames.requested).toBe(2);

    download.resolve(null);
    await settle();
    expect(frames.count).toBe(0);
    expect(updateState.phase).toBe('installing');
  });

  it('installs an update already downloaded without downloading again', async () => {
    updateState.check = answer({ version: '1.2.0', downloaded: true });
    answers({ update_install: () => Promise.resolve(null) });
    await updateState.install();
    expect(called()).toEqual(['update_install']);
    expect(FakeChannel.made).toHaveLength(0);
  });

  it('downloads nothing while a talk key is held, and says so', async () => {
    updateState.check = answer({ version: '1.2.0' });
    held.talking = new Set(['person-1']);
    await updateState.install();
    expect(invokeMock).not.toHaveBeenCalled();
    expect(updateState.refused).toBe(TALK_HELD);
    expect(updateState.error).toBe('');
    expect(updateState.phase).toBe('idle');
  });

  it('downloads nothing while strips are on air', async () => {
    updateState.check = answer({ version: '1.2.0' });
    studio.view = studioOnAir(2);
    await updateState.install();
    expect(invokeMock).not.toHaveBeenCalled();
    expect(updateState.refused).toBe(ON_AIR_2);
  });

  it('keeps the package but does not install when a show goes on air during the download', async () => {
    updateState.check = answer({ version: '1.2.0' });
    const download = pending();
    answers({ update_download: () => download.promise });

    const running = updateState.install();
    await settle();
    studio.view = studioOnAir(2);
    download.resolve(null);
    await running;

    expect(called()).toEqual(['update_download']);
    expect(updateState.refused).toBe(ON_AIR_2);
    expect(updateState.check?.available?.downloaded).toBe(true);
    expect(updateState.phase).toBe('idle');
    expect(updateState.progress).toBeNull();
  });

  it('clears a refusal on the next attempt that the guard lets through', async () => {
    updateState.check = answer({ version: '1.2.0', downloaded: true });
    studio.view = studioOnAir(2);
    await updateState.install();
    expect(updateState.refused).toBe(ON_AIR_2);

    studio.view = studioOnAir(0);
    answers({ update_install: () => Promise.resolve(null) });
    await updateState.install();
    expect(updateState.refused).toBe('');
    expect(called()).toEqual(['update_install']);
  });

  it.each([
    ['the station refuses while on air', 'update_install', ON_AIR_2],
    ['another install runs', 'update_install', 'an update is already being installed'],
    ['the package is gone', 'update_install', 'the update has not been downloaded'],
    ['the download fails', 'update_download', 'the update changed while it was downloading; check again'],
  ])('shows the sentence when %s', async (_case, failing, sentence) => {
    updateState.check = answer({ version: '1.2.0' });
    answers({
      update_download: () => (failing === 'update_download' ? Promise.reject(sentence) : Promise.resolve(null)),
      update_install: () => Promise.reject(sentence),
    });

    await updateState.install();

    expect(updateState.error).toBe(`The update was not installed: ${sentence}`);
    expect(updateState.refused).toBe('');
    expect(updateState.phase).toBe('idle');
    expect(updateState.progress).toBeNull();
    expect(FakeChannel.made[0]?.closed).toBe(true);
    expect(updateState.check?.available?.downloaded).toBe(failing !== 'update_download');
  });

  it.each<[string, Phase, boolean]>([
    ['while a check runs', 'checking', true],
    ['with no version offered', 'idle', false],
  ])('does nothing %s', async (_case, phase, offered) => {
    updateState.check = answer(offered ? { version: '1.2.0' } : null);
    updateState.phase = phase;
    await updateState.install();
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

describe('rolling back', () => {
  it('rolls back to the kept version', async () => {
    updateState.check = answer(null, '1.0.5');
    const call = pending();
    answers({ update_rollback: () => call.promise });

    const running = updateState.rollback();
    expect(updateState.phase).toBe('rolling-back');
    call.resolve(null);
    await running;
    expect(called()).toEqual(['update_rollback']);
    expect(updateState.phase).toBe('idle');
  });

  it('is not offered without a kept version', async () => {
    updateState.check = answer({ version: '1.2.0' });
    await updateState.rollback();
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it('waits while strips are on air', async () => {
    updateState.check = answer(null, '1.0.5');
    studio.view = studioOnAir(2);
    await updateState.rollback();
    expect(invokeMock).not.toHaveBeenCalled();
    expect(updateState.refused).toBe(ON_AIR_2);
  });

  it('says why a rollback failed', async () => {
    updateState.check = answer(null, '1.0.5');
    answers({ update_rollback: () => Promise.reject('the kept copy of the earlier version is gone') });
    await updateState.rollback();
    expect(updateState.error).toBe('Could not roll back: the kept copy of the earlier version is gone');
    expect(updateState.phase).toBe('idle');
  });
});

describe('the version announced', () => {
  it('follows the answer as it changes', () => {
    const seen: (string | null)[] = [];
    const stop = $effect.root(() => {
      $effect(() => void seen.push(updateState.announced));
    });
    flushSync();
    updateState.check = answer({ version: '1.2.0' });
    flushSync();
    updateState.check = answer({ version: '1.2.0', skipped: true });
    flushSync();
    stop();
    expect(seen).toEqual([null, '1.2.0', null]);
  });
});
