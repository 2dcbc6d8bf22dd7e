// The window's own settings: the theme and the text size persist across a
// reload, the themes swap the design tokens, and each theme is photographed
// for a look at its tones.

import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorning } from './morning';
import type { SimStation } from './station';

const morning = useMorning();
let station: SimStation;
let browser: Browser;

beforeAll(() => {
  ({ station, browser } = morning);
});

async function open(width = 1440, height = 900): Promise<Page> {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  await page.goto(`${station.url}/?token=${station.key}`);
  await expect.poll(() => page.locator('[data-link]').textContent()).toContain('Connected');
  return page;
}

function token(page: Page, name: string): Promise<string> {
  return page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);
}

const themes = (page: Page) => page.getByRole('group', { name: 'Theme' });

describe('the theme and the text size', () => {
  it('persist across a reload', async () => {
    const page = await open();
    await themes(page).getByRole('button', { name: 'Light' }).click();
    await page.keyboard.press('Control+Equal');
    await page.keyboard.press('Control+Equal');
    expect(await page.getByRole('group', { name: 'Text size' }).textContent()).toContain('120%');

    await page.reload();

    expect(await page.evaluate(() => document.documentElement.getAttribute('data-theme'))).toBe('light');
    expect(await themes(page).getByRole('button', { name: 'Light' }).getAttribute('aria-pressed')).toBe('true');
    expect(await page.getByRole('group', { name: 'Text size' }).textContent()).toContain('120%');
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('zoom'))).toBe('1.2');
    await page.context().close();
  });

  it('multiplies the level by the fit of a large window, and says so', async () => {
    const page = await open(3840, 2160);
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('zoom'))).toBe('2');
    const reset = page.getByRole('group', { name: 'Text size' }).getByRole('button', { name: '100%' });
    expect(await reset.getAttribute('title')).toBe('Reset (Ctrl+0). The window adds ×2.00 on top.');
    await page.context().close();
  });
});

describe('the themes', () => {
  it('swap the tokens, and dark falls back to the root’s own values', async () => {
    const page = await open();
    const expected: [string, string, string, string][] = [
      ['Light', '#f4f5fa', '#0072cf', '#d63b58'],
      ['Night', '#14110c', '#d0912f', '#d2304a'],
      ['Dark', '#13141c', '#7aa2f7', '#d63b58'],
    ];
    for (const [theme, plane, accent, onAir] of expected) {
      await themes(page).getByRole('button', { name: theme }).click();
      expect([await token(page, '--plane'), await token(page, '--accent'), await token(page, '--live-onair')]).toEqual([
        plane,
        accent,
        onAir,
      ]);
    }
    expect(await page.evaluate(() => document.documentElement.hasAttribute('data-theme'))).toBe(false);
    await page.context().close();
  });

  it('change without transition when the system asks for reduced motion', async () => {
    const page = await open();
    const durations = () =>
      page.evaluate(() => getComputedStyle(document.querySelector('.btn') as Element).transitionDuration);
    expect(await durations()).toBe('0.16s, 0.08s');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    expect(await durations()).toBe('0s, 0s');
    await page.context().close();
  });

  it('are photographed, with the step menu open in each', async () => {
    const page = await open();
    for (const theme of ['Dark', 'Light', 'Night']) {
      await themes(page).getByRole('button', { name: theme }).click();
      // Colours ease into the new theme; the picture is taken once they have.
      await page.waitForTimeout(400);
      await page.screenshot({ path: join(shotsFolder(), `frame-${theme.toLowerCase()}.png`) });
      await page.locator('[data-panel="studio.step"] button').first().click();
      await page.keyboard.press('ArrowUp');
      await page.screenshot({ path: join(shotsFolder(), `step-menu-${theme.toLowerCase()}.png`) });
      await page.keyboard.press('Escape');
    }
    expect(await page.locator('[data-panel="studio.step.menu"]').count()).toBe(0);
    await page.context().close();
  });
});
