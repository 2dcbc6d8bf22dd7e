// The carts in a browser tab served by the simulated station: F1 fires from
// the desk and lights the glance and the pad, the Carts tab's keys cue, stop
// and fade, the chosen bank is remembered, and a presenter preparing their
// own show sees its bank and fires nothing. What the page sent is read from
// the station's journal of requests.

import { join } from 'node:path';
import { AxeBuilder } from '@axe-core/playwright';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorningPage } from './morning';
import { postedTo, signIn, type SimStation } from './station';

const morning = useMorningPage({ width: 1280, height: 600 });
let station: SimStation;
let page: Page;

// Each test's station is reset first, which empties its journal of requests.
beforeEach(() => {
  ({ station, page } = morning);
});

const COMMANDS = '/api/v1/carts/commands';

/** The cart commands the page has sent, in order. */
const sent = () => postedTo(station, COMMANDS);

async function open(token = station.key): Promise<void> {
  await page.goto(`${station.url}/?token=${token}`);
  await expect.poll(() => page.locator('[data-link]').getAttribute('data-link')).toBe('live');
}

async function openCarts(token = station.key): Promise<void> {
  await open(token);
  await page.keyboard.press('Control+Digit3');
  await page.locator('[data-panel="carts.wall"]').waitFor();
  // The loudness line reads "…" until the catalogue has loaded.
  await expect.poll(() => page.locator('[data-panel="carts.wall"]').innerText()).toContain('−16.0 LUFS');
}

const pad = (slot: number) => page.locator(`[data-cart-slot="${slot}"]`);
const glance = () => page.locator('[data-panel="desk.carts"]');
const note = () => page.locator('div[role="status"]');
const sounding = () => page.locator('[data-panel="carts.sounding"]');

describe('the carts', () => {
  it('fires slot 1 with F1 on the Desk tab, lighting the glance and then the pad', async () => {
    await open();
    await expect.poll(() => glance().innerText()).toContain('Morning Tide theme');
    expect(await glance().innerText()).toContain('bank 1, show');
    await page.keyboard.press('F1');
    await expect.poll(sent).toEqual([{ op: 'toggle', cart: 'mt-1' }]);
    // The time left is rounded up from the page's own reckoning of station time, a second either way.
    await expect.poll(() => glance().locator('button').first().getAttribute('aria-label')).toMatch(/^F1, Morning Tide theme, −0:1[23]$/);
    await page.screenshot({ path: join(shotsFolder(), 'carts-glance.png') });

    await page.keyboard.press('Control+Digit3');
    await expect.poll(() => pad(1).getAttribute('data-state')).toBe('playing');
    expect(await pad(1).getAttribute('aria-label')).toMatch(/^1, Morning Tide theme, one-shot, 0:12, playing, 0:1[23] left$/);
    expect(await sounding().locator('h2').innerText()).toBe('Sounding: Morning bed, Morning Tide theme');
  });

  it('cues with ⇧ and a key, clears the cue with Esc, stops the last with Space and fades all with ⇧Space twice', async () => {
    await openCarts();
    await page.keyboard.press('Shift+Digit2');
    await expect.poll(() => pad(2).getAttribute('data-state')).toBe('cued');
    await page.screenshot({ path: join(shotsFolder(), 'carts-cued.png') });
    await page.keyboard.press('Escape');
    await expect.poll(() => pad(2).getAttribute('data-state')).toBe('idle');

    await page.keyboard.press('Digit1');
    await expect.poll(() => pad(1).getAttribute('data-state')).toBe('playing');
    await page.keyboard.press('Space');
    await expect.poll(() => pad(1).getAttribute('data-state')).toBe('stopping');

    await page.keyboard.press('Shift+Space');
    await expect.poll(() => sounding().getByRole('button', { name: /^Fade all\? \d$/ }).count()).toBe(1);
    await page.screenshot({ path: join(shotsFolder(), 'carts-fade-armed.png') });
    await page.keyboard.press('Shift+Space');
    await expect.poll(sent).toEqual([
      { op: 'cue', cart: 'mt-2' },
      { op: 'clear_cue' },
      { op: 'toggle', cart: 'mt-1' },
      { op: 'stop_last' },
      { op: 'fade_all' },
    ]);
    await expect.poll(() => pad(3).getAttribute('data-state')).toBe('stopping');
  });

  it('tells of an empty slot and a missing file, sending nothing', async () => {
    await openCarts();
    await page.keyboard.press('Control+F2');
    await page.keyboard.press('Digit6');
    await expect.poll(() => note().innerText()).toContain('No cart here yet');
    await station.sim('/_sim/desk', { carts: { catalogue: { 'st-6': { missing: true } } } });
    await expect.poll(() => pad(1).getAttribute('data-state')).toBe('missing');
    await page.keyboard.press('Digit1');
    await expect.poll(() => note().innerText()).toContain('“Calm bed” has no file. Re-link it in the library. The key does nothing.');
    await page.screenshot({ path: join(shotsFolder(), 'carts-missing.png') });
    expect(await sent()).toEqual([]);
  });

  it('shows a refusal as “Not done” in the station’s words and keeps the pad as it was', async () => {
    await openCarts();
    const error = 'Carts cannot sound until the desk answers: the desk restarted.';
    await station.sim('/_sim/misbehave', { refuse: [{ path: COMMANDS, kind: 'error', status: 503, error, times: 1 }] });
    await page.keyboard.press('Digit1');
    await expect.poll(() => note().innerText()).toContain('Not done');
    expect(await note().innerText()).toContain(error);
    expect(await pad(1).getAttribute('data-state')).toBe('idle');
  });

  it('remembers the bank chosen with ⌃F2 across a reload', async () => {
    await openCarts();
    await page.keyboard.press('Control+F2');
    await expect.poll(() => page.locator('[data-panel="carts.bank.2"]').getAttribute('aria-pressed')).toBe('true');
    expect(await pad(1).getAttribute('aria-label')).toBe('1, Calm bed, bed, 1:30');
    await page.reload();
    await expect.poll(() => glance().locator('h2').textContent()).toContain('Carts · Beds');
    expect(await glance().innerText()).toContain('bank 2, station');
  });

  it('shows the desk’s fault and an import in place of the loudness', async () => {
    await openCarts();
    await station.sim('/_sim/desk', { reachable: false, error: 'the desk did not answer the control plane' });
    await expect.poll(() => page.locator('[data-panel="carts.wall"]').innerText()).toContain('Carts cannot sound until the desk answers.');
    await page.screenshot({ path: join(shotsFolder(), 'carts-desk-fault.png') });
    await station.sim('/_sim/desk', { reachable: true, carts: { importing: { done: 3, total: 12 } } });
    await expect.poll(() => page.locator('[data-panel="carts.wall"]').innerText()).toContain('3 of 12, through the media worker');
    await page.screenshot({ path: join(shotsFolder(), 'carts-importing.png') });
  });

  it('shows Joel’s preparing window his own show’s bank 4, and a key only nudges the banner', async () => {
    await openCarts(await signIn(station, 'joel'));
    await page.keyboard.press('Control+F4');
    await expect.poll(() => pad(1).getAttribute('aria-label')).toBe('1, Midday Mix theme, one-shot, 0:10');
    expect(await page.locator('[data-panel="carts.bank.4"]').getAttribute('title')).toBe('The Midday Mix’s own bank');
    expect(await pad(1).isDisabled()).toBe(true);
    await page.keyboard.press('F1');
    await expect.poll(() => page.locator('[data-panel="studio.prepare.banner"]').getAttribute('class')).toContain('nudged');
    await page.screenshot({ path: join(shotsFolder(), 'carts-preparing.png') });
    expect(await sent()).toEqual([]);
  });

  it.each(['dark', 'light', 'night'])('draws the show’s bank in its own colour in the %s theme, readable in every pad state', async (theme) => {
    await page.addInitScript((chosen) => localStorage.setItem('tarnwell.theme', chosen), theme);
    await station.sim('/_sim/desk', {
      carts: {
        catalogue: { 'mt-gone': { bank: 1, slot: 8, show: 'morning-tide', label: 'Lost sting', missing: true } },
        sounding: [{ cart: 'mt-1' }, { cart: 'mt-2', cue: true }, { cart: 'mt-4', ends_ms: null, stopping: true }],
      },
    });
    await openCarts();
    // Morning Tide's bank takes colour slot 3 of the theme.
    const edge = await pad(1).evaluate((element) => getComputedStyle(element).borderTopColor);
    const wanted = await page.evaluate(() => {
      const probe = document.createElement('i');
      probe.style.color = 'var(--cart-3)';
      document.body.append(probe);
      const colour = getComputedStyle(probe).color;
      probe.remove();
      return colour;
    });
    expect(edge).toBe(wanted);
    await page.screenshot({ path: join(shotsFolder(), `carts-${theme}.png`) });
    const checked = await new AxeBuilder({ page }).withTags(['wcag2a', 'wcag2aa']).include('[data-panel="carts.wall"]').include('[data-panel="carts.sounding"]').analyze();
    expect(checked.passes.length).toBeGreaterThan(0);
    expect(checked.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id)).toEqual([]);
  });
});
