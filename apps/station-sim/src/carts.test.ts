import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Station } from './station.ts';
import { callJson, testStation } from './testing.ts';

let station: Station;

beforeAll(async () => {
  station = await testStation();
});

afterAll(async () => {
  await station.close();
});

describe('the cart catalogue', () => {
  it('holds the station’s banks alone without a show, and adds the show’s own with one', async () => {
    const plain = (await callJson(station, '/api/v1/carts')).body;
    expect(plain.show).toBeNull();
    expect(plain.banks.every((b: any) => b.show === null)).toBe(true);
    expect(plain.carts.every((c: any) => c.show === null)).toBe(true);

    const { body } = await callJson(station, '/api/v1/carts?show=morning-tide');
    expect(body.show).toBe('morning-tide');
    expect(body.banks).toContainEqual({ number: 1, show: 'morning-tide', name: 'Morning Tide', colour_slot: 3 });
    expect(body.banks.some((b: any) => b.show === 'late-shift')).toBe(false);
    expect(body.carts.find((c: any) => c.id === 'mt-1')).toMatchObject({ bank: 1, slot: 1, mode: 'one_shot', missing: false, ramp_ms: 4_000 });
    const missing = body.carts.find((c: any) => c.id === 'st-5');
    expect(missing.missing).toBe(true);
    expect('file' in missing).toBe(false);
  });

  it('answers the version the snapshot carries', async () => {
    const view = (await callJson(station, '/api/v1/studio')).body;
    await callJson(station, '/_sim/studio', { token: null, body: { op: 'carts_version' } });
    const after = (await callJson(station, '/api/v1/studio')).body;
    expect(after.carts.version).not.toBe(view.carts.version);
    expect((await callJson(station, '/api/v1/carts')).body.version).toBe(after.carts.version);
  });

  it('refuses a show it does not have', async () => {
    expect((await callJson(station, '/api/v1/carts?show=no-such-show')).status).toBe(404);
  });
});

describe('cart commands', () => {
  it('answer with a snapshot that has the cart sounding', async () => {
    const { status, body } = await callJson(station, '/api/v1/carts/commands', { body: { op: 'toggle', cart: 'st-8' } });
    expect(status).toBe(200);
    expect(body.carts.sounding.find((c: any) => c.cart === 'st-8')).toMatchObject({ cue: false, stopping: false, label: 'Sweeper: Kestrel' });
  });
});
