// The desk's header at the sizes a presenter uses: the attention slot keeps
// its place when the lamp's line changes, and at a larger text size its
// message still reads as lines, not a word a line, and the header leaves
// the window to the desk.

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
});

async function openDesk(): Promise<void> {
  await page.goto(`${station.url}/?token=${station.key}`);
  await expect.poll(() => page.locator('[data-link]').getAttribute('data-link')).toBe('live');
  await page.locator('[data-attention]').waitFor();
}

async function box(selector: string): Promise<{ x: number; y: number; width: number; height: number }> {
  const found = await page.locator(selector).boundingBox();
  if (found === null) throw new Error(`${selector} is not laid out`);
  return found;
}

describe('the desk’s header', () => {
  it('keeps the attention slot in its place when the lamp’s line changes width', async () => {
    await openDesk();
    const lampLine = page.locator('[data-panel="desk.lamp"] .line');
    const before = await lampLine.innerText();
    const slot = await box('[data-panel="desk.toast"]');

    await station.sim('/_sim/desk', { reachable: false, error: 'The mixing desk stopped answering the control plane a moment ago.' });
    await expect.poll(() => lampLine.innerText()).not.toBe(before);

    const after = await box('[data-panel="desk.toast"]');
    expect([after.x, after.width]).toEqual([slot.x, slot.width]);
  });

  it('reads as lines at 130 % text size, and leaves the window to the desk', async () => {
    await page.addInitScript(() => localStorage.setItem('tarnwell.zoom', '1.3'));
    await openDesk();
    await page.screenshot({ path: join(shotsFolder(), 'desk-130.png') });
    const words = await box('[data-attention] .words');
    const title = await page.locator('[data-attention] .words strong').evaluate((element) => {
      const style = getComputedStyle(element);
      return { height: element.getBoundingClientRect().height, line: parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.3 };
    });
    expect(words.width).toBeGreaterThan(240);
    expect(title.height / title.line).toBeLessThan(3.5);
    const top = await box('.desk .top');
    // It took a third of the window when the slot was squeezed; now it takes less.
    expect(top.height).toBeLessThan(600 * 0.3);
  });
});
