// Each refusal of an update, shown in the Updates panel of the real app
// against an update server on this computer, with nothing installed, staged
// or forgotten.

import { describe, expect, it } from 'vitest';
import { existsSync, mkdirSync, readFileSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  checkAgain,
  fakeAppImage,
  filesOf,
  manifestFor,
  manifestRequests,
  mode,
  onAir,
  openUpdates,
  panelShows,
  press,
  shot,
  sign,
  startProbe,
  until,
  updateRun,
} from './updates-support';

describe('the Updates panel in the app', () => {
  const run = updateRun();

  it('shows every refusal in the panel and installs nothing', async () => {
    const made = await run.home();
    // A copy of 1.0.5 is kept from an earlier update, for the rollback refusal.
    mkdirSync(made.data, { recursive: true });
    writeFileSync(join(made.data, 'previous.AppImage'), fakeAppImage('1.0.5', made.marker), { mode: 0o751 });
    writeFileSync(join(made.data, 'updates.json'), '{"previous":"1.0.5","skip":null}');
    const package120 = fakeAppImage('1.2.0', made.marker, 40_000);
    const signed = sign(run.keys, package120, run.project, 'version:1.2.0 Tarnwell 1.2.0');
    const packageRequests = () => run.server.requests.filter((path) => path.endsWith('.AppImage')).length;

    type Row = {
      name: string;
      // What the update server offers, and what the row does in the panel.
      offer: () => void;
      act: 'check' | 'install' | 'guard' | 'rollback';
      sentence: string;
      downloads: number;
    };
    const rows: Row[] = [
      {
        name: 'manifest-refused',
        offer: () => run.server.offer({ status: 500, body: '{}' }),
        act: 'check',
        sentence: 'Could not check for updates: update endpoint did not respond with a successful status code',
        downloads: 0,
      },
      {
        name: 'plain-http-package',
        offer: () => run.server.offer({ body: manifestFor('http://updates.example.org/Tarnwell-1.2.0-x86_64.AppImage', signed) }),
        act: 'check',
        sentence:
          'Could not check for updates: the package address must use https: http://updates.example.org/Tarnwell-1.2.0-x86_64.AppImage',
        downloads: 0,
      },
      {
        name: 'another-key',
        offer: () =>
          run.server.offer(
            { body: manifestFor(run.server.packageUrl, sign(run.keys, package120, run.stranger, 'version:1.2.0')) },
            package120,
          ),
        act: 'install',
        sentence: 'The update was not installed: the update was signed with another key',
        downloads: 1,
      },
      {
        name: 'another-version',
        offer: () =>
          run.server.offer({ body: manifestFor(run.server.packageUrl, sign(run.keys, package120, run.project, 'version:1.1.9')) }, package120),
        act: 'install',
        sentence: "The update was not installed: the update's signature was not made for version 1.2.0",
        downloads: 1,
      },
      {
        name: 'altered-package',
        offer: () => {
          const altered = Buffer.from(package120);
          altered[altered.length - 2] ^= 1;
          run.server.offer({ body: manifestFor(run.server.packageUrl, signed) }, altered);
        },
        act: 'install',
        sentence: "The update was not installed: the update's signature does not match the package",
        downloads: 1,
      },
      {
        name: 'on-air',
        offer: () => run.server.offer({ body: manifestFor(run.server.packageUrl, signed) }, package120),
        act: 'guard',
        sentence: onAir(2),
        downloads: 0,
      },
      {
        name: 'kept-copy-gone',
        offer: () => run.server.offer({ body: manifestFor(run.server.packageUrl, signed) }, package120),
        act: 'rollback',
        sentence: 'Could not roll back: the kept copy of the earlier version is gone',
        downloads: 0,
      },
    ];

    await run.onAirStrips(run.strips, false);
    rows[0].offer();
    const asked = manifestRequests(run.server);
    const app = await startProbe(made, run.server, run.project);
    try {
      await openUpdates(app);
      await panelShows(app, rows[0].sentence);
      // The check that runs by itself 20 seconds after start-up would clear a
      // sentence under the test's eyes; it is let run first.
      await until('the check after start-up', () => manifestRequests(run.server) >= asked + 2, 40_000);
      await panelShows(app, '[Check again]');

      for (const row of rows) {
        const downloadsBefore = packageRequests();
        row.offer();
        if (row.act === 'guard') await run.onAirStrips(run.strips, true);
        await checkAgain(app, run.server);
        if (row.act === 'install') {
          await press(app, 'Download and install');
        } else if (row.act === 'rollback') {
          // Deleted by hand after the check that offered it.
          unlinkSync(join(made.data, 'previous.AppImage'));
          await press(app, 'Roll back to 1.0.5');
        }
        const texts = await panelShows(app, row.sentence);
        await shot(app, `updates-refused-${row.name}`);
        if (row.act === 'guard') {
          // The buttons that would restart the app wait with the warning.
          expect(texts).toContain('[Download and install] (disabled)');
          expect(texts).toContain('[Roll back to 1.0.5] (disabled)');
          await run.onAirStrips(run.strips, false);
          await panelShows(app, '[Download and install]');
        } else {
          expect(texts.filter((text) => text.startsWith('Could not') || text.startsWith('The update was'))).toEqual([
            row.sentence,
          ]);
        }
        expect({ row: row.name, downloads: packageRequests() - downloadsBefore }).toEqual({
          row: row.name,
          downloads: row.downloads,
        });
        // Nothing was installed, staged or forgotten.
        expect(readFileSync(made.appimage)).toEqual(made.original);
        expect(mode(made.appimage)).toBe(0o751);
        expect(filesOf(made)).toEqual({
          apps: ['Tarnwell.AppImage'],
          data: row.act === 'rollback' ? ['updates.json'] : ['previous.AppImage', 'updates.json'],
        });
        expect(readFileSync(join(made.data, 'updates.json'), 'utf8')).toBe('{"previous":"1.0.5","skip":null}');
      }
      expect(existsSync(made.marker)).toBe(false);
    } finally {
      await app.close();
    }
  });
});
