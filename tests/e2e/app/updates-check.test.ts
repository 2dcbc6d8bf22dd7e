// The update check of the real app takes its update server and key from the
// environment in the probe build only: the program users run is shown to take
// no such settings.

import { describe, expect, it } from 'vitest';
import { startApp } from './webdriver';
import { builtWithEndpoint, fakeAppImage, manifestFor, manifestRequests, probe, shipping, sign, updateRun } from './updates-support';

describe('the Updates panel in the app', () => {
  const run = updateRun();

  it('lets the probe build alone take its update server and key from the environment', async () => {
    const made = await run.home();
    const small = fakeAppImage('1.2.0', made.marker);
    run.server.offer({ body: manifestFor(run.server.packageUrl, sign(run.keys, small, run.project, 'version:1.2.0')) }, small);
    const env = {
      ...made.env,
      TARNWELL_PROBE_UPDATE_ENDPOINT: run.server.endpoint,
      TARNWELL_PROBE_UPDATE_PUBKEY: run.project.public,
      TARNWELL_PROBE_UPDATE_VERSION: '1.0.0',
    };
    const ask = `
      const done = arguments[0];
      fetch('/ipc/update_check', { method: 'POST', body: new TextEncoder().encode('{}') })
        .then(async (r) => done({ status: r.status, text: await r.text() }))
        .catch((e) => done({ status: 0, text: String(e) }));`;
    const before = manifestRequests(run.server);
    const plain = await startApp(shipping, [], env);
    let answer: { status: number; text: string };
    try {
      await plain.waitFor(`return document.querySelector('#app')?.children.length > 0`);
      answer = await plain.executeAsync<{ status: number; text: string }>(ask);
    } finally {
      await plain.close();
    }
    expect(manifestRequests(run.server)).toBe(before);
    if (!builtWithEndpoint) {
      expect(answer.status).toBe(200);
      expect(JSON.parse(answer.text)).toEqual({ enabled: false, current: '1.1.0', available: null, previous: null });
    }

    const probed = await startApp(probe, [], env);
    try {
      await probed.waitFor(`return document.querySelector('#app')?.children.length > 0`);
      answer = await probed.executeAsync<{ status: number; text: string }>(ask);
    } finally {
      await probed.close();
    }
    expect(manifestRequests(run.server)).toBe(before + 1);
    expect(answer.status).toBe(200);
    expect(JSON.parse(answer.text)).toMatchObject({ enabled: true, current: '1.0.0', available: { version: '1.2.0' } });
  });
});
