// The desk in a browser tab served by the simulated station: its keys reach
// the station by their physical position and the lamp and chips follow; a
// refusal is shown in the station's words; a preparing window sends nothing
// that changes the air; a talk key held when the window loses the focus is
// let go on the station too.

import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorningPage } from './morning';
import { signIn, type SimStation } from './station';

const morning = useMorningPage();
let station: SimStation;
let page: Page;

beforeEach(() => {
  ({ station, page } = morning);
});

const TOM = 'guest-tom-reyes';
const MAYA = 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03';

async function openDesk(token = station.key): Promise<void> {
  await page.goto(`${station.url}/?token=${token}`);
  await expect.poll(() => page.locator('[data-link]').getAttribute('data-link')).toBe('live');
  await page.locator('[data-panel="desk.tile.2"]').waitFor();
}

/** A desk command sent as another window would, outside this page. */
async function deskCommand(body: Record<string, unknown>): Promise<void> {
  const answer = await fetch(`${station.url}/api/v1/desk/commands`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${station.key}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(answer.status).toBe(200);
}

async function studio(): Promise<{ state: { talk: { identity: string; to: string }[]; people: { identity: string; on_air: boolean }[] } }> {
  return (await station.sim('/_sim/state')).studio;
}

async function onAir(identity: string): Promise<boolean | undefined> {
  return (await studio()).state.people.find((person) => person.identity === identity)?.on_air;
}

const lamp = () => page.locator('[data-panel="desk.lamp"]');
const tile = (n: number) => page.locator(`[data-panel="desk.tile.${n}"]`);
const attention = () => page.locator('[data-panel="desk.toast"]');

describe('the desk', () => {
  it('puts strip 2 on air with the key 2, and the lamp and chips follow', async () => {
    await deskCommand({ op: 'on_air', identity: MAYA, on: false });
    await deskCommand({ op: 'on_air', identity: TOM, on: false });
    await openDesk();
    await expect.poll(() => lamp().getAttribute('data-lamp')).toBe('standby');
    expect(await tile(2).locator('[data-chip]').first().textContent()).toContain('Standby');

    await page.keyboard.press('Digit2');

    await expect.poll(() => lamp().getAttribute('data-lamp')).toBe('on-air');
    expect(await lamp().innerText()).toContain('1 on air · listeners 24 s behind');
    expect(await tile(2).locator('[data-chip]').first().textContent()).toContain('On air');
    // On air, Tom moves from the Not on air row to the stage.
    expect(await page.locator('[data-panel="desk.stage"] [data-panel="desk.tile.2"]').count()).toBe(1);
    expect(await onAir(TOM)).toBe(true);
  });

  it('shows a refused command as “Not done” in the station’s words, and keeps the strip as it was', async () => {
    await openDesk();
    await station.sim('/_sim/misbehave', {
      refuse: [{ path: '/api/v1/desk/commands', kind: 'error', status: 422, error: 'The desk is changing hands; try again in a moment.', times: 1 }],
    });

    await page.keyboard.press('Digit3');

    const note = attention().locator('[data-attention="note"]');
    await expect.poll(() => note.innerText()).toContain('Not done');
    expect(await note.innerText()).toContain('The desk is changing hands; try again in a moment.');
    expect(await onAir('dj-joel-brandt')).toBe(false);
    expect(await tile(3).locator('[data-chip]').first().textContent()).toContain('Standby');
  });

  it('refuses every key that changes the air in a preparing window, and nudges its banner', async () => {
    const token = await signIn(station, 'joel');
    await openDesk(token);
    const banner = page.locator('[data-panel="studio.prepare.banner"]');
    await banner.waitFor();
    await page.waitForTimeout(300);

    await page.keyboard.press('Digit3');

    await expect.poll(() => banner.getAttribute('class')).toContain('nudged');
    await page.waitForTimeout(500);
    expect(await onAir('dj-joel-brandt')).toBe(false);
    expect(await tile(3).getByRole('button', { name: /^On/ }).isDisabled()).toBe(true);
    expect(await tile(3).getByRole('button', { name: /^On/ }).getAttribute('title')).toBe(
      'Off while this window is preparing. Switch it to Live first.',
    );
  });

  it('lets a held talk key go on the station when the window loses the focus', async () => {
    await openDesk();

    await page.keyboard.down('KeyS');

    await expect.poll(async () => (await studio()).state.talk).toEqual([{ identity: MAYA, to: TOM }]);
    expect(await tile(2).locator('[data-chip="talk"]').count()).toBe(1);

    await page.evaluate(() => window.dispatchEvent(new Event('blur')));

    await expect.poll(async () => (await studio()).state.talk).toEqual([]);
    expect(await tile(2).locator('[data-chip="talk"]').count()).toBe(0);
    // The key's own release, coming later, has nothing left to end.
    await page.keyboard.up('KeyS');
    await page.waitForTimeout(300);
    expect((await studio()).state.talk).toEqual([]);
  });

  it('arms Dump on the first Del and dumps on the second', async () => {
    await openDesk();
    const dump = page.locator('[data-panel="desk.delay"] [data-arm="dump"]');
    await page.keyboard.press('Delete');
    await expect.poll(() => dump.textContent()).toContain('Press again');
    await page.keyboard.press('Delete');
    await expect.poll(() => page.locator('[data-panel="desk.delay"]').innerText()).toContain('Dumped');
    expect(await dump.textContent()).toContain('Dump');
  });

  it.each(['dark', 'light', 'night'])('looks right in the %s theme', async (theme) => {
    await openDesk();
    await page.getByRole('button', { name: theme[0]!.toUpperCase() + theme.slice(1), exact: true }).click();
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shotsFolder(), `desk-${theme}.png`) });
    expect(await lamp().getAttribute('data-lamp')).toBe('on-air');
  });
});
