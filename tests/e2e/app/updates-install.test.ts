// An update in the real app from check to rollback, against an update server
// on this computer: the probe build runs "as an AppImage" whose file is a
// small script, and goes through check, download with progress, the wait for
// the desk, install and restart, rollback and restart.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import {
  appProcesses,
  fakeAppImage,
  filesOf,
  kept,
  manifestFor,
  mode,
  NOTES,
  onAir,
  openUpdates,
  panelShows,
  press,
  shot,
  sign,
  SIGNATURE_NOTE,
  startProbe,
  until,
  updateRun,
  type Home,
} from './updates-support';

describe('the Updates panel in the app', () => {
  const run = updateRun();

  describe('an update from check to rollback', () => {
    let made: Home;
    let package120: Buffer;

    beforeAll(async () => {
      made = await run.home();
      // About three megabytes, so the progress has something to count.
      package120 = fakeAppImage('1.2.0', made.marker, 3_000_000);
      run.server.offer(
        { body: manifestFor(run.server.packageUrl, sign(run.keys, package120, run.project, 'version:1.2.0 Tarnwell 1.2.0')) },
        package120,
      );
      await run.onAirStrips(run.strips, false);
    });

    afterAll(async () => {
      await run.slowDeskCheck(null);
    });

    it('checks, downloads with progress, waits for the desk, installs and restarts', async () => {
      const app = await startProbe(made, run.server, run.project);
      try {
        await openUpdates(app);
        const found = await panelShows(app, 'Version 1.2.0 is available.');
        expect(found).toEqual([
          'Updates',
          'Tarnwell 1.1.0',
          'Version 1.2.0 is available.',
          expect.stringMatching(/^Released .*December.*2026\.$|^Released .*2026.*December.*\.$/),
          NOTES,
          '[Download and install]',
          '[Check again]',
          SIGNATURE_NOTE,
        ]);
        expect(
          await app.execute<string[]>(`return [...document.querySelectorAll('button')].map((b) => b.textContent.trim());`),
        ).toContain('Update 1.2.0 available');
        await shot(app, 'updates-found');

        // The package comes in halfway and stops there.
        const release = run.server.hold();
        const downloadsBefore = run.server.requests.filter((path) => path.endsWith('.AppImage')).length;
        await press(app, 'Download and install');
        const halfway = await panelShows(app, '1.5 MB of 3.0 MB (50 %)');
        expect(halfway).toContain('[Downloading…] (disabled)');
        expect(halfway).toContain('[Check again] (disabled)');
        await shot(app, 'updates-downloading');

        // A show goes on air while the rest comes in: the package is kept,
        // and nothing is installed.
        await run.onAirStrips(run.strips.slice(0, 1), true);
        await panelShows(app, onAir(1));
        release();
        const waiting = await panelShows(app, '[Install and restart] (disabled)');
        expect(waiting).toEqual([
          'Updates',
          'Tarnwell 1.1.0',
          'Version 1.2.0 is available.',
          expect.stringMatching(/^Released /),
          NOTES,
          onAir(1),
          '[Install and restart] (disabled)',
          '[Check again]',
          SIGNATURE_NOTE,
        ]);
        expect(readFileSync(made.appimage)).toEqual(made.original);
        expect(filesOf(made).data).toEqual([]);
        await shot(app, 'updates-ready');

        // Off air, the install may start; the refusal stays in sight until
        // the next attempt goes through.
        await run.onAirStrips(run.strips.slice(0, 1), false);
        const ready = await panelShows(app, '[Install and restart]');
        expect(ready).toContain(onAir(1));

        const [pid, ...others] = appProcesses(made);
        expect(others).toEqual([]);
        await run.slowDeskCheck(2_500);
        await press(app, 'Install and restart');
        const installing = await panelShows(app, '[Installing…] (disabled)');
        expect(installing).not.toContain(onAir(1));
        await shot(app, 'updates-installing');

        // The restart runs the AppImage path again, in the same process:
        // the new version's script notes the app's own process id.
        await until('the restart', () => existsSync(made.marker) && readFileSync(made.marker, 'utf8'), 20_000);
        expect(readFileSync(made.marker, 'utf8')).toBe(`1.2.0 ${pid}\n`);
        expect(appProcesses(made)).toEqual([]);
        expect(run.server.requests.filter((path) => path.endsWith('.AppImage')).length - downloadsBefore).toBe(1);

        expect(readFileSync(made.appimage)).toEqual(package120);
        expect(mode(made.appimage)).toBe(0o751);
        expect(readFileSync(join(made.data, 'previous.AppImage'))).toEqual(made.original);
        expect(mode(join(made.data, 'previous.AppImage'))).toBe(0o751);
        expect(readFileSync(join(made.data, 'updates.json'), 'utf8')).toBe('{"previous":"1.1.0","skip":null}');
        expect(filesOf(made)).toEqual({ apps: ['Tarnwell.AppImage'], data: ['previous.AppImage', 'updates.json'] });
      } finally {
        app.abandon();
        await run.slowDeskCheck(null);
      }
    });

    it('after the restart, rolls back to the kept copy and restarts', async () => {
      rmSync(made.marker, { force: true });
      // The program now plays the version it was updated to.
      const app = await startProbe(made, run.server, run.project, '1.2.0');
      try {
        await openUpdates(app);
        const offered = await panelShows(app, '[Roll back to 1.1.0]');
        expect(offered).toEqual([
          'Updates',
          'Tarnwell 1.2.0',
          'You have the latest version.',
          expect.stringMatching(/^Checked .+\.$/),
          '[Check now]',
          kept('1.1.0'),
          '[Roll back to 1.1.0]',
        ]);
        await shot(app, 'updates-rollback-offered');

        const [pid, ...others] = appProcesses(made);
        expect(others).toEqual([]);
        await run.slowDeskCheck(2_500);
        await press(app, 'Roll back to 1.1.0');
        await panelShows(app, '[Rolling back…] (disabled)');
        await shot(app, 'updates-rolling-back');

        await until('the restart', () => existsSync(made.marker) && readFileSync(made.marker, 'utf8'), 20_000);
        expect(readFileSync(made.marker, 'utf8')).toBe(`1.1.0 ${pid}\n`);
        expect(appProcesses(made)).toEqual([]);
        expect(readFileSync(made.appimage)).toEqual(made.original);
        expect(mode(made.appimage)).toBe(0o751);
        expect(readFileSync(join(made.data, 'updates.json'), 'utf8')).toBe('{"previous":null,"skip":"1.2.0"}');
        expect(filesOf(made)).toEqual({ apps: ['Tarnwell.AppImage'], data: ['updates.json'] });
      } finally {
        app.abandon();
        await run.slowDeskCheck(null);
      }
    });

    it('after the rollback, marks the version left behind and announces nothing', async () => {
      const app = await startProbe(made, run.server, run.project);
      try {
        await openUpdates(app);
        const texts = await panelShows(app, 'You rolled back from this version.');
        expect(texts).toEqual([
          'Updates',
          'Tarnwell 1.1.0',
          'Version 1.2.0 is available.',
          expect.stringMatching(/^Released /),
          'You rolled back from this version.',
          NOTES,
          '[Download and install]',
          '[Check again]',
          SIGNATURE_NOTE,
        ]);
        expect(await app.execute<boolean>(`return document.querySelector('.offer.good') === null;`)).toBe(true);
        expect(
          await app.execute<string[]>(`return [...document.querySelectorAll('button')].map((b) => b.textContent.trim());`),
        ).not.toContain('Update 1.2.0 available');
        await shot(app, 'updates-skipped');
      } finally {
        await app.close();
      }
    });
  });
});
