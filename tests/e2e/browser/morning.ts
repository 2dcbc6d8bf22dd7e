// The hooks every browser test file shares: the demo station held at the
// morning show and Debian's Chromium, started once for the file, and for
// tests that want it a fresh page on the studio as the seed made it.

import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchChromium } from './chromium';
import { startMorningStation, type SimStation } from './station';

export interface Morning {
  station: SimStation;
  browser: Browser;
}

export interface MorningPage extends Morning {
  context: BrowserContext;
  page: Page;
}

/** The station and the browser, started before the file's tests and stopped after. */
export function useMorning(): Morning {
  const morning = {} as Morning;
  beforeAll(async () => {
    morning.station = await startMorningStation();
    morning.browser = await launchChromium();
  });
  afterAll(async () => {
    await morning.browser?.close();
    await morning.station?.stop();
  });
  return morning;
}

/** As useMorning, with the studio reset and a page of its own for each test. */
export function useMorningPage(viewport = { width: 1440, height: 900 }): MorningPage {
  const morning = useMorning() as MorningPage;
  beforeEach(async () => {
    await morning.station.sim('/_sim/reset', { seed: 'demo' });
    morning.context = await morning.browser.newContext({ viewport });
    morning.page = await morning.context.newPage();
  });
  afterEach(async () => {
    await morning.context?.close();
  });
  return morning;
}
