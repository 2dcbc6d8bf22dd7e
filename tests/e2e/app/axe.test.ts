// The station screens that only the app has, the station manager and the
// sign-in screen it opens to add a station, checked in the app's own web view
// by the same rule engine as the browser's screens, in each theme: a serious
// or critical violation of WCAG 2 A or AA fails, named by its rule, the
// element it found and the rule's help.

import axe from 'axe-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { useMayaOnDemo } from './signed-in';
import type { Driver } from './webdriver';

// Only the screen itself is looked at: the studio under it is the browser
// check's, where it is the same page.
const SCAN = `
  const [shown, done] = arguments;
  axe
    .run(document.querySelector(shown), { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa'] } })
    .then((results) =>
      done({
        passes: results.passes.length,
        faults: results.violations
          .filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .flatMap((v) => v.nodes.map((n) => v.id + ' at ' + n.target.join(' ') + ': ' + v.help + ' (' + (n.failureSummary ?? '').replace(/\\s+/g, ' ') + ')')),
      }),
    )
    .catch((error) => done({ passes: 0, faults: ['axe did not run: ' + error] }));`;

const SCREENS: [name: string, open: string, shown: string][] = [
  ['the station manager', `document.querySelector('[data-panel="studio.station"]').click();`, '[data-panel="studio.stations"]'],
  [
    'the sign-in screen over the studio',
    `document.querySelector('[data-panel="studio.station"]').click();`,
    '[data-panel="setup.sign-in"]',
  ],
];

describe('the station screens in the app', () => {
  const demo = useMayaOnDemo();
  let app: Driver;

  beforeAll(() => {
    app = demo.app;
  });

  describe.each(['dark', 'light', 'night'])('in the %s theme', (theme) => {
    it.each(SCREENS)('has no serious fault in %s', async (name, open, shown) => {
      // The mark on the old page tells it from the new one.
      await app.execute(`document.documentElement.dataset.old = ''; localStorage.setItem('tarnwell.theme', '${theme}'); location.reload();`);
      await app.waitFor(
        `return !('old' in document.documentElement.dataset) && document.querySelector('[data-panel="studio.station"]') !== null;`,
        20_000,
      );
      await app.execute(open);
      await app.waitFor(`return document.querySelector('[data-panel="studio.stations"]') !== null;`);
      if (name.startsWith('the sign-in screen')) {
        await app.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Add a station…').click();`);
      }
      await app.waitFor(`return document.querySelector('${shown}') !== null;`);
      await app.execute(`${axe.source}; return true;`);
      const found = await app.executeAsync<{ passes: number; faults: string[] }>(SCAN, shown);
      // An engine that looked at nothing would find nothing wrong.
      expect(found.passes).toBeGreaterThan(0);
      expect(found.faults).toEqual([]);
    });
  });
});
