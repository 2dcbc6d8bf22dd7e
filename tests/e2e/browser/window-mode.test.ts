// A presenter's window: it starts preparing while someone else's show is on
// air, says so in its banner, and switches to Live when asked; reopened in
// the same tab, it keeps the mode it was given.

import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorning } from './morning';
import { signIn, type SimStation } from './station';

const morning = useMorning();
let station: SimStation;
let browser: Browser;

beforeAll(() => {
  ({ station, browser } = morning);
});

describe('the window mode of a presenter whose show is not on air', () => {
  it('starts preparing, and goes live from the banner', async () => {
    const token = await signIn(station, 'joel');
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(`${station.url}/?token=${token}`);

    const control = page.locator('[data-panel="studio.prepare"]');
    await expect.poll(() => control.getAttribute('aria-label')).toBe('This window: Preparing. Change it');
    const banner = page.locator('[data-panel="studio.prepare.banner"]');
    expect(await banner.innerText()).toContain(
      'Morning Tide is on air: follow it here. Nothing in this window changes what is on air; the Schedule tab and Settings work as usual.',
    );
    await page.screenshot({ path: join(shotsFolder(), 'preparing-dark.png') });

    await banner.getByRole('button', { name: 'Switch to Live…' }).click();
    const menu = page.locator('[data-panel="studio.prepare.menu"]');
    expect(await menu.innerText()).toContain('Switching to Live:');
    expect(await menu.innerText()).toContain(
      'Morning Tide is on air. This window’s keys and buttons will act on it at once: they put people on air, mute them, fire carts and end the show.',
    );
    await page.screenshot({ path: join(shotsFolder(), 'mode-menu-dark.png') });
    await page.keyboard.press('Enter');

    await expect.poll(() => control.getAttribute('aria-label')).toBe('This window: Live. Change it');
    expect(await banner.count()).toBe(0);

    await page.reload();
    await expect.poll(() => page.locator('[data-link]').textContent()).toContain('Connected');
    await page.waitForTimeout(500);
    expect(await control.getAttribute('aria-label')).toBe('This window: Live. Change it');
    await page.close();
  });
});
