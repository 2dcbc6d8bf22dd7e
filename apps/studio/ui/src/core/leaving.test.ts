import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('./changing-station', () => ({ setChangingStation: vi.fn() }));
vi.mock('./reload', () => ({ reloadPage: vi.fn() }));

// Each test starts from fresh registries, with the modules the leave reaches
// outside them replaced.
let leaving: typeof import('./leaving');
let changing: typeof import('./changing-station');
let reload: typeof import('./reload');

beforeEach(async () => {
  vi.resetModules();
  leaving = await import('./leaving');
  changing = await import('./changing-station');
  reload = await import('./reload');
});

describe('the reset registry', () => {
  it('runs every reset in registration order, past one that throws', () => {
    const order: string[] = [];
    leaving.registerReset('api', () => order.push('api'));
    leaving.registerReset('studio', () => {
      order.push('studio');
      throw new Error('studio reset failed');
    });
    leaving.registerReset('chat', () => order.push('chat'));

    expect(() => leaving.runResets()).not.toThrow();
    expect(order).toEqual(['api', 'studio', 'chat']);
  });

  it('replaces a reset registered again under the same name, in the same place', () => {
    const order: string[] = [];
    const first = vi.fn();
    leaving.registerReset('api', first);
    leaving.registerReset('studio', () => order.push('studio'));
    leaving.registerReset('api', () => order.push('api again'));

    leaving.runResets();

    expect(first).not.toHaveBeenCalled();
    expect(order).toEqual(['api again', 'studio']);
  });
});

describe('the teardown registry', () => {
  it('runs every stop function in registration order, past one that throws', () => {
    const order: string[] = [];
    leaving.registerTeardown('studio events', () => {
      order.push('studio events');
      throw new Error('already closed');
    });
    leaving.registerTeardown('chat', () => order.push('chat'));

    expect(() => leaving.runTeardowns()).not.toThrow();
    expect(order).toEqual(['studio events', 'chat']);
  });

  it('unregisters its own function', () => {
    const stop = vi.fn();
    const unregister = leaving.registerTeardown('chat', stop);

    unregister();
    leaving.runTeardowns();

    expect(stop).not.toHaveBeenCalled();
  });

  it('leaves a newer function under the same name in place', () => {
    const old = vi.fn();
    const newer = vi.fn();
    const unregisterOld = leaving.registerTeardown('chat', old);
    leaving.registerTeardown('chat', newer);

    unregisterOld();
    leaving.runTeardowns();

    expect(old).not.toHaveBeenCalled();
    expect(newer).toHaveBeenCalledOnce();
  });
});

describe('letting go of held keys', () => {
  it('settles only once the talk-offs it sent are answered', async () => {
    let answer: () => void = () => undefined;
    leaving.setHeldKeysRelease(() => new Promise<void>((resolve) => (answer = resolve)));
    let settled = false;
    const release = leaving.releaseHeldKeys().then(() => (settled = true));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(settled).toBe(false);
    answer();
    await release;
    expect(settled).toBe(true);
  });

  it.each([
    ['a refused talk-off', () => Promise.reject(new Error('Not done.'))],
    ['a release that throws', () => {
      throw new Error('no key map');
    }],
  ])('never fails on %s', async (_case, release) => {
    leaving.setHeldKeysRelease(release);
    await expect(leaving.releaseHeldKeys()).resolves.toBeUndefined();
  });
});

describe('the phases of leaving', () => {
  // What each phase does is read off one log: the held talk's release is
  // answered a while later, as a relayed request is.
  const log: string[] = [];

  beforeEach(() => {
    log.length = 0;
    leaving.setHeldKeysRelease(() => {
      log.push('release');
      return new Promise<void>((resolve) =>
        setTimeout(() => {
          log.push(vi.mocked(changing.setChangingStation).mock.calls.length ? 'talk-off refused' : 'talk-off answered');
          resolve();
        }, 20),
      );
    });
    leaving.registerTeardown('studio events', () => void log.push('teardown'));
    leaving.registerReset('studio', () => void log.push('resets'));
    vi.mocked(changing.setChangingStation).mockImplementation(() => void log.push('changing'));
    vi.mocked(reload.reloadPage).mockImplementation(() => void log.push('reload'));
  });

  const EVERY_PHASE = ['release', 'talk-off answered', 'teardown', 'changing', 'resets', 'book', 'reload'];

  it.each(['switch', 'remove', 'sign-out', 'session ended'] as const)('run in one order for a %s', async (way) => {
    await leaving.leaveStation({ way, changeBook: async () => void log.push('book') });
    expect(log).toEqual(EVERY_PHASE);
  });

  it('still reload when the book cannot be changed', async () => {
    await leaving.leaveStation({ way: 'sign-out', changeBook: () => Promise.reject('The book could not be written.') });
    expect(log.slice(-2)).toEqual(['resets', 'reload']);
  });

  it('let go of held keys and cut the links as the window closes, and neither tell the book nor reload', async () => {
    await leaving.leaveStation({ way: 'closing' });
    expect(log).toEqual(['release', 'talk-off answered', 'teardown', 'changing', 'resets']);
  });

  it('leave a station that never answers the talk-offs after a bounded wait', async () => {
    vi.useFakeTimers();
    try {
      leaving.setHeldKeysRelease(() => {
        log.push('release');
        return new Promise<void>(() => undefined);
      });
      const leave = leaving.leaveStation({ way: 'switch', changeBook: async () => void log.push('book') });
      await vi.advanceTimersByTimeAsync(leaving.RELEASE_WAIT_MS - 1);
      expect(log).toEqual(['release']);
      await vi.advanceTimersByTimeAsync(1);
      await leave;
      expect(log).toEqual(['release', 'teardown', 'changing', 'resets', 'book', 'reload']);
    } finally {
      vi.useRealTimers();
    }
  });
});
