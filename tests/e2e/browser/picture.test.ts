// The picture panel: the choice in force reads as pressed and pressing it
// again changes nothing; below Full the station holds the slate, as the step
// menu promises, and the panel shows it held with neither choice to press.

import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorningPage } from './morning';
import type { SimStation } from './station';

const morning = useMorningPage({ width: 1280, height: 600 });
let station: SimStation;
let page: Page;

beforeEach(async () => {
  ({ station, page } = morning);
  await page.goto(`${station.url}/?token=${station.key}`);
  await expect.poll(() => page.locator('[data-link]').getAttribute('data-link')).toBe('live');
});

const panel = () => page.locator('[data-panel="desk.picture"]');
const choice = (name: string) => panel().getByRole('button', { name: new RegExp(`^${name}`) });

async function pressed(): Promise<(string | null)[]> {
  return [await choice('Live picture').getAttribute('aria-pressed'), await choice('Slate').getAttribute('aria-pressed')];
}

async function pictureMode(): Promise<string> {
  const answer = await fetch(`${station.url}/api/v1/studio`, { headers: { Authorization: `Bearer ${station.key}` } });
  return ((await answer.json()) as { desk: { picture: { mode: { mode: string } } } }).desk.picture.mode.mode;
}

describe('the picture panel', () => {
  it('shows the choice in force as pressed, and pressing it again changes nothing', async () => {
    await expect.poll(pressed).toEqual(['true', 'false']);
    await choice('Live picture').click();
    await page.waitForTimeout(300);
    expect(await pictureMode()).toBe('auto');

    await choice('Slate').click();
    await expect.poll(pressed).toEqual(['false', 'true']);
    expect(await pictureMode()).toBe('slate');
  });

  it('holds the slate below Full, with neither choice to press', async () => {
    await station.sim('/_sim/desk', { step: 'guests' });
    await page.locator('[data-panel="studio.frame"]').getByRole('button', { name: 'Show everything' }).click();
    await expect.poll(() => panel().innerText()).toContain('Slate');
    expect(await pressed()).toEqual(['false', 'true']);
    expect(await choice('Live picture').isDisabled()).toBe(true);
    expect(await choice('Slate').isDisabled()).toBe(true);
    expect(await pictureMode()).toBe('slate');
    await panel().scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(shotsFolder(), 'picture-guests.png') });
  });
});
