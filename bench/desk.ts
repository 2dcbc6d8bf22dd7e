// Desk benchmark: how quickly the desk answers the keyboard, on the demo
// station's busy desk (five people on strips, the playout strip, callers, the
// delay, the picture): key to command, and answer to screen, for the key 2
// that puts strip 2 on air or takes it off, beside a baseline page that sends
// the same command from a keydown listener and writes one line from the
// answer. bench/key-to-screen.ts says how each figure is taken.
//
// Run after `npm run build:ui`: npx tsx bench/desk.ts

import { signIn } from '../tests/e2e/browser/station';
import { startStation } from '../tests/e2e/support/station';
import { keyToScreen, launchBrowser, report } from './key-to-screen';

const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 100);
const MORNING_SHOW = '2026-03-04T10:00:00Z';

const baselinePage = `<!doctype html><meta charset="utf-8"><title>baseline</title><body>
<p data-strip="2" id="line">on</p><script>
const token = new URLSearchParams(location.search).get('token');
let on = true;
addEventListener('keydown', async (event) => {
  if (event.code !== 'Digit2') return;
  on = !on;
  const answer = await fetch('/api/v1/desk/commands', {
    method: 'POST',
    headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ op: 'on_air', identity: 'guest-tom-reyes', on }),
  });
  const studio = await answer.json();
  const tom = studio.sources.find((source) => source.slot === 2);
  document.getElementById('line').textContent = tom && tom.on_air ? 'on' : 'off';
});
</script>`;

const station = await startStation(['--seed', 'demo', '--clock', MORNING_SHOW]);
const browser = await launchBrowser();
try {
  const token = await signIn(station, 'maya');
  const figures = await keyToScreen(browser, {
    station,
    token,
    commandPath: '/api/v1/desk/commands',
    key: 'Digit2',
    watched: '[data-strip="2"]',
    baselinePage,
    appPath: `/?token=${token}`,
    appReady: '[data-strip="2"]',
    samples: SAMPLES,
  });
  report(`desk benchmark: ${SAMPLES} presses of the key 2 on the demo desk`, figures);
} finally {
  await browser.close();
  await station.stop();
}
