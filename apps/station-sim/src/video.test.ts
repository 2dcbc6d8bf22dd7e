import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Station } from './station.ts';
import { call, callJson, signIn, testKey, testStation } from './testing.ts';
import { pictureSize } from './video.ts';

// A 1×1 PNG, and the head of a JPEG whose frame says 640×360; the station
// reads only the size from either.
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const jpeg = Buffer.from([
  0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x4a, 0x46, 0xff, 0xdb, 0x00, 0x03, 0x00, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x01, 0x68, 0x02, 0x80, 0x01, 0x01, 0x11, 0x00,
  0xff, 0xd9,
]);

describe('the size of an uploaded picture', () => {
  it.each<[string, Buffer, unknown]>([
    ['a PNG', png, { width: 1, height: 1, type: 'image/png' }],
    ['a JPEG, past its other markers', jpeg, { width: 640, height: 360, type: 'image/jpeg' }],
    ['a GIF', Buffer.from('GIF89a\x01\x00\x01\x00', 'latin1'), null],
    ['a PNG cut short', png.subarray(0, 20), null],
    ['nothing', Buffer.alloc(0), null],
  ])('%s', (_, bytes, size) => {
    expect(pictureSize(bytes)).toEqual(size);
  });
});

describe('the picture panel’s calls', () => {
  let station: Station;
  let maya: string;

  beforeAll(async () => {
    station = await testStation();
  });

  afterAll(async () => {
    await station.close();
  });

  beforeEach(async () => {
    await callJson(station, '/_sim/reset', { token: null, body: {} });
    maya = await signIn(station, 'maya');
  });

  async function putStill(body: Buffer, token = maya): Promise<{ status: number; body: any }> {
    const res = await fetch(`${station.url}/api/v1/video/still`, {
      method: 'PUT',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/octet-stream' },
      body,
    });
    return { status: res.status, body: await res.json() };
  }

  it('sends a thumbnail for each camera of someone in the room, and none for someone who left', async () => {
    const { body } = await callJson(station, '/api/v1/video/thumbs', { token: maya });
    expect(Object.keys(body.thumbs).sort()).toEqual(['dj-joel-brandt', 'guest-tom-reyes', 'presenter-me-7d9f1b3c5e7a4c9e8b1d3f5a7c9e1b03']);
    for (const jpg of Object.values(body.thumbs) as string[]) expect(Buffer.from(jpg, 'base64').subarray(0, 2)).toEqual(Buffer.from([0xff, 0xd8]));

    await callJson(station, '/_sim/desk', { token: null, body: { sources: { 'guest-tom-reyes': { present: false } } } });
    expect(Object.keys((await callJson(station, '/api/v1/video/thumbs', { token: maya })).body.thumbs)).not.toContain('guest-tom-reyes');

    await callJson(station, '/_sim/desk', { token: null, body: { picture: null } });
    expect(await callJson(station, '/api/v1/video/thumbs', { token: maya })).toEqual({
      status: 404,
      body: { error: 'This station runs without video, so there are no cameras to show.' },
    });
  });

  it('keeps the slate picture that was sent, shows it in the snapshot, and removes it', async () => {
    const set = await putStill(jpeg);
    expect(set).toMatchObject({ status: 200, body: { present: true, width: 640, height: 360, bytes: jpeg.length } });
    expect((await callJson(station, '/api/v1/video/still', { token: maya })).body).toMatchObject({ present: true, width: 640, height: 360 });
    expect((await callJson(station, '/api/v1/studio')).body.desk.picture.still).toEqual({ width: 640, height: 360 });

    expect((await call(station, '/api/v1/video/still', { token: maya, method: 'DELETE' })).status).toBe(204);
    expect((await callJson(station, '/api/v1/video/still', { token: maya })).body.present).toBe(false);
    expect('still' in (await callJson(station, '/api/v1/studio')).body.desk.picture).toBe(false);
  });

  it.each<[string, () => Buffer, string | null, number, string]>([
    ['a picture over 24 MB', () => Buffer.alloc(24 * 1024 * 1024 + 1), null, 413, 'The picture is too large; the station takes up to 24 MB unless set otherwise.'],
    ['a file that is not a picture', () => Buffer.from('not a picture'), null, 415, 'The slate picture must be a PNG or a JPEG.'],
    ['a screener', () => png, 'sam', 403, 'Only a presenter, a producer or an admin works the desk.'],
  ])('refuses %s', async (_, bytes, who, status, error) => {
    const token = who === null ? maya : await signIn(station, who);
    expect(await putStill(bytes(), token)).toEqual({ status, body: { error } });
    expect((await callJson(station, '/api/v1/video/still', { token: testKey })).body.width).toBe(1920);
  });
});
