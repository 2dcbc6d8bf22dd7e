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

describe('the carts desk fact', () => {
  it('sets what sounds and the import, filling in what a desk would', async () => {
    const now = (await callJson(station, '/api/v1/studio')).body.now_ms;
    const { status, body } = await callJson(station, '/_sim/desk', {
      token: null,
      body: { carts: { sounding: [{ cart: 'st-1' }, { cart: 'st-6', cue: true }, { cart: 'gone', label: 'Old jingle', started_ms: now + 10_000, ends_ms: now + 5_000 }], importing: { done: 3, total: 12 } } },
    });
    expect(status).toBe(200);
    const [ident, bed, gone] = body.carts.sounding;
    expect(ident).toMatchObject({ cart: 'st-1', cue: false, stopping: false, label: 'Station ident', pool: 'programme' });
    expect(ident.ends_ms - ident.started_ms).toBe(6_000);
    expect(bed).toMatchObject({ cue: true, ends_ms: null, pool: 'cue' });
    expect(gone).toMatchObject({ label: 'Old jingle', ends_ms: now + 5_000 });
    expect(new Set(body.carts.sounding.map((e: any) => e.player)).size).toBe(3);
    expect(body.carts.importing).toEqual({ done: 3, total: 12 });
  });

  it('edits the catalogue and moves its version; a refused edit changes nothing', async () => {
    const before = (await callJson(station, '/api/v1/studio')).body.carts.version;
    const refused = await callJson(station, '/_sim/desk', { token: null, body: { carts: { catalogue: { 'st-2': { label: 'New sting' }, 'st-3': { slot: 25 } } } } });
    expect(refused).toMatchObject({ status: 400, body: { field: 'carts.catalogue.st-3.slot' } });
    expect((await callJson(station, '/api/v1/carts')).body.carts.find((c: any) => c.id === 'st-2').label).toBe('Weather sting');

    const { body } = await callJson(station, '/_sim/desk', {
      token: null,
      body: { carts: { catalogue: { 'st-2': { label: 'New sting', missing: true }, 'st-new': { bank: 2, slot: 24, label: 'Brand new' }, 'st-4': null } } },
    });
    expect(body.carts.version).toBe(before + 1);
    expect(body.carts.missing).toContain('st-2');
    const catalogue = (await callJson(station, '/api/v1/carts')).body;
    expect(catalogue.version).toBe(before + 1);
    expect(catalogue.carts.find((c: any) => c.id === 'st-2')).toMatchObject({ label: 'New sting', missing: true });
    expect(catalogue.carts.find((c: any) => c.id === 'st-new')).toMatchObject({ bank: 2, slot: 24, missing: false, mode: 'one_shot' });
    expect(catalogue.carts.some((c: any) => c.id === 'st-4')).toBe(false);
  });

  it('gives The Midday Mix a bank 4 of its own', async () => {
    const { body } = await callJson(station, '/api/v1/carts?show=midday-mix');
    expect(body.banks).toContainEqual({ number: 4, show: 'midday-mix', name: 'Midday Mix', colour_slot: 5 });
    expect(body.carts.filter((c: any) => c.bank === 4).map((c: any) => c.id)).toEqual(['mm-1', 'mm-2', 'mm-3']);
  });
});
