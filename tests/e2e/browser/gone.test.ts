// A station that is gone: the lamp says so in words, the link chip keeps the
// network's own text for whoever debugs it, every panel of station facts is
// drawn stale with the time of the last snapshot, and all of it recovers when
// the station returns.

import { createServer } from 'node:net';
import { join } from 'node:path';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { shotsFolder } from './chromium';
import { useMorning } from './morning';
import { startMorningStation, type SimStation } from './station';

const morning = useMorning();
let browser: Browser;
let serving: SimStation;
let page: Page;
let extra: SimStation | null = null;

beforeAll(() => {
  ({ browser, station: serving } = morning);
});

afterEach(async () => {
  await page?.context().close();
  await extra?.stop();
  extra = null;
});

/** A port on loopback where nothing listens once this returns. */
function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

async function open(address: string): Promise<void> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 600 } });
  page = await context.newPage();
  await page.goto(address);
}

const lampLine = () => page.locator('[data-panel="desk.lamp"] .line');
const linkChip = () => page.locator('[data-link]');
const staleMarks = () => page.locator('[data-stale]');
const STATION_PANELS = ['desk.stage', 'desk.playout', 'desk.status'];

async function expectStale(host: string): Promise<void> {
  await expect.poll(() => lampLine().innerText(), { timeout: 10_000 }).toMatch(
    new RegExp(`^The station at ${host.replaceAll('.', '\\.')} cannot be reached\\. This window cannot see the desk: it shows the studio as of \\d\\d:\\d\\d:\\d\\d\\.$`),
  );
  expect(await linkChip().getAttribute('title')).toMatch(new RegExp(`^The station at ${host.replaceAll('.', '\\.')} cannot be reached\\.\\n.+`));
  for (const panel of STATION_PANELS) {
    expect(await page.locator(`[data-panel="${panel}"] [data-stale]`).innerText(), panel).toMatch(/^as of \d\d:\d\d:\d\d$/);
  }
}

async function expectLive(): Promise<void> {
  await expect.poll(() => linkChip().getAttribute('data-link'), { timeout: 10_000 }).toBe('live');
  await expect.poll(() => lampLine().innerText()).toContain('on air');
  expect(await staleMarks().count()).toBe(0);
}

describe('a station that is gone', () => {
  it('is said in words when the station that served the tab stops, with every panel stale, and recovers when it returns', async () => {
    extra = await startMorningStation();
    const port = new URL(extra.url).port;
    await open(`${extra.url}/?token=${extra.key}`);
    await expectLive();

    await extra.stop();
    extra = null;
    await expectStale(`127.0.0.1:${port}`);
    await page.screenshot({ path: join(shotsFolder(), 'station-gone.png') });

    extra = await startMorningStation(Number(port));
    await expectLive();
  });

  it('is said in words for a port where nothing listens, and the desk comes when a station starts there', async () => {
    const port = await freePort();
    await open(`${serving.url}/?token=${serving.key}&control=http://127.0.0.1:${port}`);
    await expect.poll(() => lampLine().innerText(), { timeout: 10_000 }).toBe(
      `The station at 127.0.0.1:${port} cannot be reached. The desk shows once it answers.`,
    );
    expect(await linkChip().getAttribute('title')).toContain(`The station at 127.0.0.1:${port} cannot be reached.`);

    extra = await startMorningStation(port);
    await expectLive();

    await extra.stop();
    extra = null;
    await expectStale(`127.0.0.1:${port}`);
  });
});
