import { describe, expect, it, vi } from 'vitest';
import type { Catalogue } from './cart-catalogue';
import { CatalogueLoader } from './cart-catalogue-loader';

function answer(version: number, show: string | null) {
  return { version, show, loudness_lufs: -16, banks: [], carts: [] };
}

/** A loader whose fetches the test answers by hand, in any order. */
function manual() {
  const pending: { show: string | null; resolve: (v: unknown) => void; reject: (e: unknown) => void }[] = [];
  const taken: Catalogue[] = [];
  const fetch = vi.fn((show: string | null) => new Promise((resolve, reject) => pending.push({ show, resolve, reject })));
  const loader = new CatalogueLoader(fetch, (c) => taken.push(c));
  return { loader, pending, taken, fetch };
}

describe('loading the catalogue', () => {
  it('takes only the answer of the last key tried when answers land out of order', async () => {
    const { loader, pending, taken } = manual();
    const v2 = loader.load(2, 'morning-tide');
    const v3 = loader.load(3, 'morning-tide');
    pending[1]!.resolve(answer(3, 'morning-tide'));
    await v3;
    pending[0]!.resolve(answer(2, 'morning-tide'));
    await v2;
    expect(taken.map((c) => c.version)).toEqual([3]);
  });

  it('drops an answer for a show no longer wanted, and loads the new show', async () => {
    const { loader, pending, taken, fetch } = manual();
    const first = loader.load(3, 'morning-tide');
    const second = loader.load(3, 'midday-mix');
    pending[0]!.resolve(answer(3, 'morning-tide'));
    pending[1]!.resolve(answer(3, 'midday-mix'));
    await Promise.all([first, second]);
    expect(fetch.mock.calls.map(([show]) => show)).toEqual(['morning-tide', 'midday-mix']);
    expect(taken.map((c) => c.show)).toEqual(['midday-mix']);
  });

  it('does not fetch the same key twice, but tries again after a failure or an answer that is not an object', async () => {
    const { loader, pending, taken, fetch } = manual();
    const once = loader.load(3, null);
    void loader.load(3, null);
    expect(fetch).toHaveBeenCalledTimes(1);
    pending[0]!.reject(new Error('The station did not answer.'));
    await once;
    const twice = loader.load(3, null);
    pending[1]!.resolve('<html>');
    await twice;
    const third = loader.load(3, null);
    pending[2]!.resolve(answer(3, null));
    await third;
    expect(fetch).toHaveBeenCalledTimes(3);
    expect(taken).toHaveLength(1);
  });

  it.each([
    ['no catalogue yet', null, 3, null, true],
    ['the same version and show', answer(3, 'morning-tide'), 3, 'morning-tide', false],
    ['a new version', answer(3, 'morning-tide'), 4, 'morning-tide', true],
    ['another show', answer(3, 'morning-tide'), 3, null, true],
  ])('with %s a snapshot calls for a load: %s', (_, catalogue, version, show, stale) => {
    expect(CatalogueLoader.stale(catalogue as Catalogue | null, version, show)).toBe(stale);
  });
});
