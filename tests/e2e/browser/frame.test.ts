// The window frame in a browser tab served by the station: it comes up live,
// follows the studio as it changes, tells of a lost link, and changes the
// show's step from its menu.

import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { useMorningPage } from './morning';
import type { SimStation } from './station';

const morning = useMorningPage();
let station: SimStation;
let page: Page;

beforeEach(async () => {
  ({ station, page } = morning);
  await page.goto(`${station.url}/?token=${station.key}`);
});

const linkChip = () => page.locator('[data-link]');
const stepControl = () => page.locator('[data-panel="studio.step"] button').first();

describe('the frame', () => {
  it('comes up live on the station that served it, with the token gone from the address', async () => {
    await expect.poll(() => linkChip().textContent()).toContain('Connected');
    expect(await linkChip().getAttribute('title')).toBe('Control plane connected');
    expect(page.url()).not.toContain('token');
    const bar = page.locator('[data-panel="studio.frame"]');
    expect(await bar.textContent()).toContain('Kestrel Radio');
    expect(await stepControl().getAttribute('aria-label')).toBe('Step: Full, 4 of 4. Change the step');
    expect(await bar.getByRole('button', { name: /Screener/ }).count()).toBe(1);
    expect(await page.locator('[data-panel="desk.stage"]').count()).toBe(1);
  });

  it('shows a change of the studio without a reload', async () => {
    const joel = page.locator('[data-panel="desk.tile.3"]');
    await expect.poll(() => joel.innerText()).toContain('Joel Brandt');
    expect(await page.locator('[data-panel="desk.waiting"] [data-panel="desk.tile.3"]').count()).toBe(1);
    await page.evaluate(() => Object.assign(window, { sameLoad: true }));

    await station.sim('/_sim/studio', { op: 'join', identity: 'guest-zoe', name: 'Zoe Park', role: 'guest', slot: 5 });
    await fetch(`${station.url}/api/v1/desk/commands`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${station.key}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ op: 'on_air', identity: 'dj-joel-brandt', on: true }),
    });

    await expect.poll(() => page.locator('[data-panel="desk.tile.5"]').innerText()).toContain('Zoe Park');
    await expect.poll(() => page.locator('[data-panel="desk.stage"] [data-panel="desk.tile.3"]').count()).toBe(1);
    expect(await joel.locator('[data-chip]').first().textContent()).toContain('On air');
    expect(await page.evaluate(() => (window as unknown as { sameLoad?: boolean }).sameLoad)).toBe(true);
  });

  it('tells of a dropped stream with its reason, and comes back when the station does', async () => {
    await expect.poll(() => linkChip().textContent()).toContain('Connected');

    await station.sim('/_sim/misbehave', { stream: 'drop' });
    await expect.poll(() => linkChip().textContent()).toContain('not connected');
    expect(await linkChip().getAttribute('title')).toBe('the control plane closed the stream');

    await station.sim('/_sim/misbehave', undefined, 'DELETE');
    await expect.poll(() => linkChip().textContent(), { timeout: 5000 }).toContain('Connected');
    // Once the station behaves, the link holds rather than flapping.
    await page.waitForTimeout(2500);
    expect(await linkChip().textContent()).toContain('Connected');
  });

  it('tells of a stream that goes silent without ending, and comes back when the station sends again', async () => {
    await expect.poll(() => linkChip().textContent()).toContain('Connected');
    const chip = () => linkChip().evaluate((node) => ({ text: node.textContent?.trim(), title: node.getAttribute('title') }));

    // The stream open now stays open and gets nothing more, not even a
    // keep-alive.
    await station.sim('/_sim/misbehave', { stream: 'stall' });
    await expect
      .poll(chip, { timeout: 30_000 })
      .toEqual({ text: 'not connected', title: 'The station has sent nothing for 25 seconds.' });

    await station.sim('/_sim/misbehave', undefined, 'DELETE');
    await station.sim('/_sim/studio', { op: 'join', identity: 'guest-zoe', name: 'Zoe Park', role: 'guest', slot: 5 });
    await expect.poll(() => page.locator('[data-panel="desk.tile.5"]').innerText(), { timeout: 5000 }).toContain('Zoe Park');
    expect(await chip()).toEqual({ text: 'Connected', title: 'Control plane connected' });
  });

  it('changes the step from the step menu, and shows everything on request', async () => {
    await expect.poll(() => stepControl().getAttribute('aria-label')).toBe('Step: Full, 4 of 4. Change the step');
    await stepControl().click();
    const menu = page.locator('[data-panel="studio.step.menu"]');
    expect(await menu.getByRole('heading').textContent()).toBe('Step for Morning Tide');

    await page.keyboard.press('ArrowUp');
    expect(await menu.textContent()).toContain('Moving to Callers, at once:');
    expect(await menu.textContent()).toContain(
      'The Screener tab closes, and its seat cannot be taken. The picture is held on the slate, and the handover goes off.',
    );
    await page.keyboard.press('Enter');

    await expect.poll(() => stepControl().getAttribute('aria-label')).toBe('Step: Callers, 3 of 4. Change the step');
    expect(await menu.count()).toBe(0);
    const bar = page.locator('[data-panel="studio.frame"]');
    expect(await bar.getByRole('button', { name: /Screener/ }).count()).toBe(0);
    const studio = (await (
      await fetch(`${station.url}/api/v1/studio`, { headers: { Authorization: `Bearer ${station.key}` } })
    ).json()) as { step: { step: string } };
    expect(studio.step.step).toBe('callers');

    await bar.getByRole('button', { name: 'Show everything' }).click();
    const banner = page.locator('[data-panel="studio.step.banner"]');
    expect(await banner.innerText()).toContain(
      'Showing everything for now. Morning Tide still runs at Callers, so the parts marked off at Callers stay switched off.',
    );
    expect(await bar.getByRole('button', { name: /Screener/ }).count()).toBe(1);
    await banner.getByRole('button', { name: 'Back to Callers' }).click();
    expect(await bar.getByRole('button', { name: /Screener/ }).count()).toBe(0);
  });

  it('labels the panels when the address asks for it', async () => {
    await page.goto(`${station.url}/?panel=studio.step,desk.stage`);
    const labels = page.locator('.overlay .label');
    await expect.poll(() => labels.allTextContents()).toEqual(
      expect.arrayContaining([expect.stringContaining('studio.step'), expect.stringContaining('desk.stage')]),
    );
    expect(await labels.count()).toBe(2);
  });
});
