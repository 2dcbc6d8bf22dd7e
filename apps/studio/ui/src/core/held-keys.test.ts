import { afterEach, describe, expect, it } from 'vitest';
import { releaseHeldKeys, setHeldKeysRelease } from './held-keys';

afterEach(() => setHeldKeysRelease(() => undefined));

describe('letting go of held keys', () => {
  it('settles only once the talk-offs it sent are answered', async () => {
    let answer: () => void = () => undefined;
    setHeldKeysRelease(() => new Promise<void>((resolve) => (answer = resolve)));
    let settled = false;
    const release = releaseHeldKeys().then(() => (settled = true));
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
    setHeldKeysRelease(release);
    await expect(releaseHeldKeys()).resolves.toBeUndefined();
  });
});
