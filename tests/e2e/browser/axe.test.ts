// The standard rule engine, axe-core, over every screen a person meets, in
// each theme: the sign-in screen, the desk at each step, the step menu, the
// account dialog, a preparing window with its mode menu, Settings and a tab
// the station refuses. A serious or critical violation of WCAG 2 A or AA
// fails the run, each one named by its rule, the element it found and the
// rule's help.

import { join } from 'node:path';
import { AxeBuilder } from '@axe-core/playwright';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorning } from './morning';
import { signIn, type SimStation } from './station';

const morning = useMorning();

const THEMES = ['dark', 'light', 'night'] as const;

// The sign-in screen needs the app's command bridge. The page is served on
// the app's own host name, where it takes itself for the app, with a book
// that holds no station; its files come from the station.
const APP_ADDRESS = 'http://studio.invalid/';
const EMPTY_BOOK: Record<string, unknown> = {
  station_info: null,
  station_last: null,
  stations_list: { app_version: '1.1.0', current: null, stations: [] },
};

async function asAppWithNoStation(page: Page, station: SimStation): Promise<void> {
  await page.route(`${APP_ADDRESS}**`, async (route) => {
    const path = new URL(route.request().url()).pathname;
    const command = path.startsWith('/ipc/') ? path.slice('/ipc/'.length) : null;
    if (command === null) {
      await route.fulfill({ response: await route.fetch({ url: station.url + path }) });
    } else if (command in EMPTY_BOOK) {
      await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(EMPTY_BOOK[command]) });
    } else {
      await route.fulfill({ status: 500, body: `This test's book has no command ${command}.` });
    }
  });
  await page.goto(APP_ADDRESS);
  await page.getByRole('button', { name: /sign in/i }).first().waitFor();
}

/** Opens the studio with a token, and waits for the desk's stage. */
async function studioWith(page: Page, station: SimStation, token: string): Promise<void> {
  await page.goto(`${station.url}/?token=${token}`);
  await page.locator('[data-link="live"]').waitFor();
  await page.locator('[data-panel="desk.stage"]').waitFor();
}

/**
 * Each serious or critical violation on the page, or only in the part named
 * where the rest was looked at already, with its rule, the element and the
 * rule's help.
 */
async function faults(page: Page, part?: string): Promise<string[]> {
  const builder = new AxeBuilder({ page }).withTags(['wcag2a', 'wcag2aa']);
  const results = await (part === undefined ? builder : builder.include(part)).analyze();
  // An engine that looked at nothing would find nothing wrong.
  expect(results.passes.length).toBeGreaterThan(0);
  return results.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((node) => `${v.id} at ${node.target.join(' ')}: ${v.help} (${node.failureSummary?.replace(/\s+/g, ' ') ?? ''})`));
}

const stepControl = (page: Page) => page.locator('[data-panel="studio.step"] button').first();

// The screens that need a page of their own, each with the part to look at
// when not the whole window; the desk at each step, the step menu and
// Settings are looked at in turn on one page.
const SCREENS: [name: string, open: (page: Page, station: SimStation) => Promise<void>, part?: string][] = [
  ['the sign-in screen', asAppWithNoStation],
  [
    'the account dialog',
    async (page, station) => {
      await studioWith(page, station, await signIn(station, 'maya'));
      await page.locator('button[data-account]').click();
      await page.getByRole('dialog').waitFor();
    },
    '[data-panel="studio.account"]',
  ],
  [
    'a preparing window with its mode menu',
    async (page, station) => {
      await studioWith(page, station, await signIn(station, 'joel'));
      const banner = page.locator('[data-panel="studio.prepare.banner"]');
      await banner.getByRole('button', { name: 'Switch to Live…' }).click();
      await page.locator('[data-panel="studio.prepare.menu"]').waitFor();
    },
  ],
  [
    'a tab the station refuses',
    async (page, station) => {
      await page.goto(`${station.url}/?token=not-a-key`);
      await page.locator('[data-panel="studio.not-signed-in"]').waitFor();
    },
  ],
];

describe.each(THEMES)('the accessibility of each screen in the %s theme', (theme) => {
  /** A page of its own, in the theme, on the demo station as the seed made it. */
  async function withPage(look: (page: Page, station: SimStation) => Promise<void>): Promise<void> {
    const { station, browser } = morning;
    await station.sim('/_sim/reset', { seed: 'demo' });
    // Without motion, no colour is caught halfway through a change of state.
    const context = await browser.newContext({ viewport: { width: 1280, height: 600 }, reducedMotion: 'reduce' });
    try {
      await context.addInitScript((chosen) => localStorage.setItem('tarnwell.theme', chosen), theme);
      const page = await context.newPage();
      await look(page, station);
    } finally {
      await context.close();
    }
  }

  const inTheme = async (page: Page) =>
    expect(await page.evaluate(() => document.documentElement.getAttribute('data-theme') ?? 'dark')).toBe(theme);

  it('has no serious fault on the desk at each step, in the step menu or in Settings', async () => {
    await withPage(async (page, station) => {
      await studioWith(page, station, station.key);
      await inTheme(page);
      const found: Record<string, string[]> = {};
      // The whole window at Full, then the surface alone at each other step:
      // the bars above it change only in the step control's words.
      for (const step of ['full', 'solo', 'guests', 'callers']) {
        await station.sim('/_sim/desk', { step });
        const label = `Step: ${step[0].toUpperCase()}${step.slice(1)},`;
        await expect.poll(() => stepControl(page).getAttribute('aria-label')).toContain(label);
        found[`the desk at ${step}`] = await faults(page, step === 'full' ? undefined : 'main');
      }
      await page.screenshot({ path: join(shotsFolder(), `axe-desk-${theme}.png`) });
      await stepControl(page).click();
      await page.locator('[data-panel="studio.step.menu"]').waitFor();
      found['the step menu'] = await faults(page, '[data-panel="studio.step.menu"]');
      await page.keyboard.press('Escape');
      await page.locator('[data-panel="studio.step.menu"]').waitFor({ state: 'detached' });
      await page.locator('[data-panel="studio.frame"]').getByRole('button', { name: 'Settings' }).click();
      await expect.poll(() => page.locator('main').innerText()).toContain('The station’s settings');
      found['Settings'] = await faults(page, 'main');
      expect(found).toEqual(Object.fromEntries(Object.keys(found).map((screen) => [screen, []])));
    });
  });

  it.each(SCREENS)('has no serious fault in %s', async (_name, open, part) => {
    await withPage(async (page, station) => {
      await open(page, station);
      await inTheme(page);
      expect(await faults(page, part)).toEqual([]);
    });
  });
});

// Each dialog opened from the keyboard keeps Tab inside it however often it
// is pressed, and Escape gives the focus back to the control that opened it.
const DIALOGS: [name: string, user: string | null, opener: string, dialog: string][] = [
  ['the step menu', null, '[data-panel="studio.step"] button', '[data-panel="studio.step.menu"]'],
  ['the account dialog', 'maya', 'button[data-account]', '[data-panel="studio.account"]'],
  ['the mode menu', 'joel', '[data-panel="studio.prepare"]', '[data-panel="studio.prepare.menu"]'],
];

describe('dialogs on the keyboard alone', () => {
  it.each(DIALOGS)('%s keeps the focus inside and gives it back', async (_name, user, opener, dialog) => {
    const { station, browser } = morning;
    await station.sim('/_sim/reset', { seed: 'demo' });
    const context = await browser.newContext({ viewport: { width: 1280, height: 600 } });
    try {
      const page = await context.newPage();
      await studioWith(page, station, user === null ? station.key : await signIn(station, user));
      const control = page.locator(opener).first();
      // A menu opened in the moment the window takes in its session and mode
      // has been seen to close again on a busy machine; it is opened once more.
      for (let tries = 0; tries < 3; tries++) {
        await control.focus();
        await page.keyboard.press('Enter');
        await page.locator(dialog).waitFor();
        await page.waitForTimeout(500);
        if ((await page.locator(dialog).count()) > 0) break;
      }
      const outside: string[] = [];
      for (let i = 0; i < 25; i++) {
        await page.keyboard.press(i % 5 === 4 ? 'Shift+Tab' : 'Tab');
        const at = await page.evaluate((selector) => {
          const el = document.activeElement;
          return el !== null && el.closest(selector) !== null ? null : `${el?.tagName} ${el?.textContent?.trim().slice(0, 30)}`;
        }, dialog);
        if (at !== null) outside.push(at);
      }
      expect(outside).toEqual([]);
      await page.keyboard.press('Escape');
      await page.locator(dialog).waitFor({ state: 'detached' });
      await expect.poll(() => control.evaluate((el) => el === document.activeElement)).toBe(true);
    } finally {
      await context.close();
    }
  });
});
