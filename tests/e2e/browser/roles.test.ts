// Each role's desk as the station allows it: a screener's desk is drawn
// read-only, titled with the station's rule, and never offers him a talk to
// himself, while a producer's desk works.

import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorningPage } from './morning';
import { signIn, type SimStation } from './station';

const DESK_RULE = 'Only a presenter, a producer or an admin works the desk.';
const JOEL = 'dj-joel-brandt';

const morning = useMorningPage({ width: 1280, height: 600 });
let station: SimStation;
let page: Page;

beforeEach(() => {
  ({ station, page } = morning);
});

async function openDeskAs(username: string): Promise<void> {
  await page.goto(`${station.url}/?token=${await signIn(station, username)}`);
  await expect.poll(() => page.locator('[data-link]').getAttribute('data-link')).toBe('live');
  await expect.poll(() => page.locator('button[data-account]').textContent()).toContain(username === 'sam' ? 'screener' : 'producer');
}

async function joelOnAir(): Promise<boolean | undefined> {
  const { studio } = await station.sim('/_sim/state');
  return (studio.state.people as { identity: string; on_air: boolean }[]).find((p) => p.identity === JOEL)?.on_air;
}

const strip3 = () => page.locator('[data-panel="desk.tile.3"]');

describe('the desk by role', () => {
  it('is drawn read-only for a screener, in the station’s words, and offers him no talk to himself', async () => {
    await openDeskAs('sam');
    for (const key of ['On', 'Cue', 'Mute']) {
      const button = strip3().getByRole('button', { name: new RegExp(`^${key}`) });
      await expect.poll(() => button.isDisabled()).toBe(true);
      expect(await button.getAttribute('title')).toBe(DESK_RULE);
    }
    // Talking is a screener's work too: the station lets him, so the page does.
    expect(await strip3().getByRole('button', { name: /^Talk/ }).isDisabled()).toBe(false);
    const cue = page.locator('[data-panel="desk.toast"]').getByRole('button', { name: /^Cue Priya/ });
    expect(await cue.isDisabled()).toBe(true);
    expect(await cue.getAttribute('title')).toBe(DESK_RULE);
    const status = page.locator('[data-panel="desk.status"]');
    expect(await status.innerText()).not.toContain('Talk to Sam Whitlock');
    await page.screenshot({ path: join(shotsFolder(), 'desk-screener.png') });

    await page.keyboard.press('Digit3');
    await page.waitForTimeout(500);
    expect(await joelOnAir()).toBe(false);
  });

  it('works for a producer once her window is live', async () => {
    await openDeskAs('noor');
    // Noor presents a show of her own, so her window starts preparing.
    const banner = page.locator('[data-panel="studio.prepare.banner"]');
    await banner.getByRole('button', { name: 'Switch to Live…' }).click();
    await page.keyboard.press('Enter');
    await expect.poll(() => banner.count()).toBe(0);
    const on = strip3().getByRole('button', { name: /^On/ });
    await expect.poll(() => on.isDisabled()).toBe(false);
    expect(await on.getAttribute('title')).toBeNull();
    await on.click();
    await expect.poll(joelOnAir).toBe(true);
  });
});
