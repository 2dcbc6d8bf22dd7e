import { afterEach, describe, expect, it } from 'vitest';
import { call, readStream, signIn, snapshots, testKey, testStation } from './testing.ts';
import type { Station } from './station.ts';

let station: Station | null = null;

afterEach(async () => {
  await station?.close();
  station = null;
});

const events = '/api/v1/studio/events';

describe('the studio event stream', () => {
  it('frames snapshots and keep-alives with line feeds only, and sends a snapshot at least once a second', async () => {
    station = await testStation({ keepAliveMs: 300 });
    const started = Date.now();
    const arrivals: number[] = [];
    const { status, text, headers } = await readStream(
      station,
      events,
      testKey,
      (t) => {
        const n = snapshots(t).length;
        while (arrivals.length < n) arrivals.push(Date.now() - started);
        return false;
      },
      2_600,
    );
    expect(status).toBe(200);
    expect(headers.get('content-type')).toMatch(/^text\/event-stream/);
    expect(text).not.toContain('\r');

    const frames = text.split('\n\n');
    expect(frames.pop()).toBe('');
    for (const frame of frames) {
      const lines = frame.split('\n');
      const comment = lines.every((l) => l.startsWith(':'));
      const data = lines.length === 1 && lines[0]!.startsWith('data: ');
      expect(comment || data, `frame ${JSON.stringify(frame.slice(0, 40))}`).toBe(true);
    }
    expect(frames.filter((f) => f.startsWith(': keep-alive')).length).toBeGreaterThanOrEqual(2);

    const got = snapshots(text);
    expect(got.length).toBeGreaterThanOrEqual(3);
    expect(got[0]).toMatchObject({ station: 'Kestrel Radio', desk: { reachable: true }, step: { step: 'full' } });
    const gaps = arrivals.slice(1).map((t, i) => t - arrivals[i]!);
    expect(Math.max(...gaps)).toBeLessThan(1_300);
  });

  it('pushes a command’s change at once, without waiting for the next beat', async () => {
    station = await testStation({ beatMs: 60_000 });
    const s = station;
    const reading = readStream(s, events, testKey, (t) => snapshots(t).length >= 2, 3_000);
    // Let the first snapshot arrive before the command is sent.
    await new Promise((r) => setTimeout(r, 200));
    const sent = Date.now();
    expect((await call(s, '/api/v1/desk/commands', { body: { op: 'on_air', identity: 'dj-joel-brandt', on: true } })).status).toBe(200);
    const { text } = await reading;
    const [first, second] = snapshots(text);
    expect(Date.now() - sent).toBeLessThan(1_000);
    expect(first.sources.find((x: any) => x.identity === 'dj-joel-brandt').on_air).toBe(false);
    expect(second.sources.find((x: any) => x.identity === 'dj-joel-brandt').on_air).toBe(true);
  });

  it('moves with the test clock', async () => {
    station = await testStation({ beatMs: 60_000 });
    const s = station;
    const reading = readStream(s, events, testKey, (t) => snapshots(t).length >= 2, 3_000);
    await new Promise((r) => setTimeout(r, 200));
    await call(s, '/_sim/tick', { token: null, body: { ms: 5_000 } });
    const [first, second] = snapshots((await reading).text);
    expect(second.now_ms - first.now_ms).toBe(5_000);
  });

  it('ends the stream when its sign-in ends, and refuses it afterwards', async () => {
    station = await testStation({ beatMs: 200 });
    const s = station;
    const token = await signIn(s, 'maya');
    const reading = readStream(s, events, token, () => false, 3_000);
    await new Promise((r) => setTimeout(r, 300));
    await call(s, '/api/v1/sessions/me', { token, method: 'DELETE' });
    const { ended, text } = await reading;
    expect(ended).toBe(true);
    expect(snapshots(text).length).toBeGreaterThanOrEqual(1);
    expect((await call(s, events, { token })).status).toBe(401);
  });

  it('takes the credential from a token query as well', async () => {
    station = await testStation();
    const { status, text } = await readStream(station, `${events}?token=${testKey}`, null, (t) => snapshots(t).length >= 1, 2_000);
    expect(status).toBe(200);
    expect(snapshots(text)).toHaveLength(1);
  });
});

describe('GET /api/v1/studio', () => {
  it('carries the desk facts the app’s desk-busy check reads', async () => {
    station = await testStation();
    const res = await call(station, '/api/v1/studio');
    const view = (await res.json()) as any;
    expect(view.desk.reachable).toBe(true);
    expect(view.desk.playout.connected).toBe(true);
    const open = view.sources.filter((x: any) => x.on_air && !x.mute);
    expect(open.map((x: any) => x.slot)).toEqual([1, 2]);
  });
});
