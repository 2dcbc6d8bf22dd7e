// A browser tab the station refuses, with no token or a wrong one: the frame
// says it is not signed in, claims no role and no step, and the body gives
// the station's reason where a person looks.

import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorningPage } from './morning';
import type { SimStation } from './station';

const morning = useMorningPage({ width: 1280, height: 600 });
let station: SimStation;
let page: Page;

beforeEach(() => {
  ({ station, page } = morning);
});

describe('a tab the station refuses', () => {
  it.each([
    ['without a token', ''],
    ['with a wrong token', '?token=not-a-key'],
  ])('says %s that it is not signed in, with the reason in the body', async (name, query) => {
    await page.goto(`${station.url}/${query}`);
    const account = page.locator('[data-account]');
    await expect.poll(() => account.textContent()).toBe('Not signed in');
    expect(await account.getAttribute('title')).toBe('This station needs its key or a sign-in.');
    const body = page.locator('[data-panel="studio.not-signed-in"]');
    expect(await body.innerText()).toContain('This tab is not signed in');
    expect(await body.innerText()).toContain('This station needs its key or a sign-in.');
    const bar = await page.locator('[data-panel="studio.frame"]').innerText();
    expect(bar).not.toContain('admin');
    expect(bar).not.toContain('Full');
    expect(await page.locator('[data-panel="desk.stage"]').count()).toBe(0);
    await page.screenshot({ path: join(shotsFolder(), `not-signed-in-${name.replaceAll(' ', '-')}.png`) });
  });
});
