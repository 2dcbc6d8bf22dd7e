// Debian's Chromium, driven by Playwright, one at a time, and the folder the
// screenshots of a run go to.

import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Browser } from 'playwright-core';

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

let shots: string | null = null;

/** Where screenshots go: TARNWELL_SHOTS, else a new folder for this run. */
export function shotsFolder(): string {
  if (shots === null) {
    shots = process.env.TARNWELL_SHOTS ?? mkdtempSync(join(tmpdir(), 'tarnwell-shots-'));
    mkdirSync(shots, { recursive: true });
    console.log(`screenshots in ${shots}`);
  }
  return shots;
}
