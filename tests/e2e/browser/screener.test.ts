// The Screener tab in a browser tab served by the simulated station, as Sam
// the screener at the smallest window: the arrows and digits move through
// the queue, T held screens a waiting caller and talks to them, a line typed
// and left is saved once, Send puts the caller on strip 4 where the desk
// says they are ready, and a caller the presenter declined is sent again
// from the message slot. What the page sent is read from the station's
// journal of requests.

import { join } from 'node:path';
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

const SAM = 'screener-me-1e3a5c7e9b1d4f3a8e5c7a9c1e3a5c05';

const screenerSent = () => postedTo(station, '/api/v1/screener/commands');
const deskSent = () => postedTo(station, '/api/v1/desk/commands');

/** A screener command as the presenter's window would send it, outside this page. */
async function fromTheDesk(body: Record<string, unknown>): Promise<void> {
  const answer = await fetch(`${station.url}/api/v1/screener/commands`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${station.key}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(answer.status).toBe(200);
}

async function openScreener(): Promise<void> {
  const token = await signIn(station, 'sam');
  await page.goto(`${station.url}/?token=${token}`);
  await expect.poll(() => page.locator('[data-link]').getAttribute('data-link')).toBe('live');
  await page.keyboard.press('Control+Digit2');
  await page.locator('[data-panel="screener.queue"] [data-caller]').first().waitFor();
}

const selected = () => page.locator('[data-panel="screener.queue"] .selected').getAttribute('data-caller');
const screening = () => page.locator('[data-panel="screener.screening"]');
const slot = () => page.locator('[data-panel="screener.toast"]');

async function shot(name: string): Promise<void> {
  await page.screenshot({ path: join(shotsFolder(), `screener-${name}.png`), fullPage: true });
}

describe('the Screener tab', () => {
  it('moves through the queue with the arrows and the digits, stopping at the ends', async () => {
    await openScreener();
    expect(await selected()).toBe('caller-1');
    await shot('queue');
    await page.keyboard.press('ArrowUp');
    expect(await selected()).toBe('caller-1');
    await page.keyboard.press('ArrowDown');
    await expect.poll(selected).toBe('caller-2');
    await page.keyboard.press('Digit4');
    await expect.poll(selected).toBe('caller-4');
    expect(await screening().innerText()).toContain('No consent to record');
    expect(await screening().getByRole('button', { name: /Send to desk/ }).isDisabled()).toBe(true);
    await shot('no-consent');
    await page.keyboard.press('Digit9');
    expect(await selected()).toBe('caller-4');
  });

  it('screens a waiting caller while T is held and talks to them; the release only ends the talk', async () => {
    await openScreener();
    await page.keyboard.press('Digit3');
    await expect.poll(selected).toBe('caller-3');
    await page.keyboard.down('KeyT');
    await expect.poll(deskSent).toEqual([{ op: 'talk_to', identity: SAM, to: 'caller-3', on: true }]);
    expect(await screenerSent()).toEqual([{ op: 'screen', identity: 'caller-3' }]);
    await expect.poll(() => screening().innerText()).toContain('Ana hears you and the programme');
    await shot('talking');
    await page.keyboard.up('KeyT');
    await expect.poll(deskSent).toEqual([
      { op: 'talk_to', identity: SAM, to: 'caller-3', on: true },
      { op: 'talk_to', identity: SAM, to: 'caller-3', on: false },
    ]);
    expect(await screenerSent()).toEqual([{ op: 'screen', identity: 'caller-3' }]);
  });

  it('saves a line typed and left once, for the caller it was typed for', async () => {
    await openScreener();
    await page.keyboard.press('Digit3');
    await expect.poll(selected).toBe('caller-3');
    await page.locator('[data-field="line"]').click();
    await page.keyboard.type('Wants Nina Simone for her mum');
    await page.keyboard.press('Tab');
    await page.waitForTimeout(900);
    expect(await screenerSent()).toEqual([
      { op: 'notes', identity: 'caller-3', line: 'Wants Nina Simone for her mum', note: '', name_on_air: '' },
    ]);
    await expect.poll(() => page.locator('[data-caller="caller-3"]').innerText()).toContain('Wants Nina Simone for her mum');
  });

  it('sends a caller to the desk, where the presenter sees them ready; declined, they are sent again from the message', async () => {
    await fromTheDesk({ op: 'drop', identity: 'caller-1' });
    // A dropped link would come first in the message slot; Beth's place is let go.
    await fromTheDesk({ op: 'release', identity: 'caller-6' });
    await station.sim('/_sim/requests', undefined, 'DELETE');
    await openScreener();
    await page.keyboard.press('Digit2');
    await expect.poll(selected).toBe('caller-3');
    await page.keyboard.press('KeyP');
    await expect.poll(screenerSent).toEqual([{ op: 'send', identity: 'caller-3' }]);
    await expect.poll(() => page.locator('[data-caller="caller-3"]').innerText()).toContain('strip 4');

    const desk = await morning.context.newPage();
    await desk.goto(`${station.url}/?token=${station.key}`);
    const attention = desk.locator('[data-panel="desk.toast"]');
    await expect.poll(() => attention.innerText()).toContain('Ana Costa is ready for you · strip 4');
    await desk.close();

    await fromTheDesk({ op: 'decline', identity: 'caller-3', reason: 'music bed running long' });
    const again = slot().getByRole('button', { name: /Send Ana again/ });
    await again.waitFor();
    expect(await slot().innerText()).toContain('declined Ana at');
    await shot('declined');
    await again.click();
    await expect.poll(screenerSent).toEqual([
      { op: 'send', identity: 'caller-3' },
      { op: 'decline', identity: 'caller-3', reason: 'music bed running long' },
      { op: 'send', identity: 'caller-3' },
    ]);
  });
});
