// The relay under load, through tarnwell-invoke: hundreds of relayed
// requests of mixed sizes and dozens of long streams at once from a station
// on loopback, a random part of them stopped mid-way. Every body must arrive
// whole and in order with one closing message, nothing may follow a stop's
// answer, and the process's memory must not grow with the bytes relayed.
//
// The same load runs twice in one process: the first round sets how much
// memory the program needs for it, the second, as many bytes again, must
// need no more.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const build = process.env.TARNWELL_BUILD ?? 'build';
const binary = join(build, 'apps/studio/native/tarnwell-invoke');

const KEY = 'LOAD-TEST-KEY';
// Sizes of the ordinary answers: empty, one byte, around the client's piece
// size, and a few that take many pieces.
const SIZES = [0, 1, 777, 16_383, 16_384, 16_385, 65_537, 300_000, 1 << 20, 3 << 20];
const REQUESTS = 300;
const STREAMS = 40;
// A long stream sends this many pieces, one every STREAM_GAP_MS.
const STREAM_PIECES = 60;
const STREAM_PIECE = 12_000;
const STREAM_GAP_MS = 15;
// Of the long answers, about this share is stopped once its first bytes
// have come.
const STOPPED_SHARE = 0.3;
// Memory the second round may take beyond the first: allocator slack, not a
// share of the bytes relayed.
const GROWTH_LIMIT_KIB = 16 * 1024;
const PEAK_LIMIT_KIB = 256 * 1024;

// The bytes of every answer come from one table of noise, each request
// reading it from its own starting place; the table's length is a prime, so
// a piece lost, repeated or swapped shows as a mismatch.
const TABLE_LENGTH = 1_048_573;
const table = (() => {
  const bytes = Buffer.alloc(TABLE_LENGTH * 2);
  let state = 0x2545f491;
  for (let i = 0; i < TABLE_LENGTH; i++) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 0xff;
  }
  // A second copy behind the first lets any run of up to a table's length be
  // read as one slice.
  bytes.copy(bytes, TABLE_LENGTH, 0, TABLE_LENGTH);
  return bytes;
})();

function bytesAt(seed: number, offset: number, length: number): Buffer {
  const start = (seed * 7919 + offset) % TABLE_LENGTH;
  return table.subarray(start, start + length);
}

// Writes an answer's bytes as fast as the connection takes them.
function writeBody(res: ServerResponse, seed: number, size: number): void {
  let offset = 0;
  const more = () => {
    while (offset < size) {
      const length = Math.min(size - offset, 40_000 + ((seed + offset) % 50_000));
      const ok = res.write(bytesAt(seed, offset, length));
      offset += length;
      if (!ok) {
        res.once('drain', more);
        return;
      }
    }
    res.end();
  };
  more();
}

// A long stream: a piece at a time with a pause between, like the studio's
// event stream, ending by itself so that the test does too.
function writeStream(res: ServerResponse, seed: number): void {
  let piece = 0;
  const timer = setInterval(() => {
    if (piece === STREAM_PIECES || res.destroyed) {
      clearInterval(timer);
      res.end();
      return;
    }
    res.write(bytesAt(seed, piece * STREAM_PIECE, STREAM_PIECE));
    piece++;
  }, STREAM_GAP_MS);
  res.on('close', () => clearInterval(timer));
}

async function startStation(): Promise<{ url: string; server: Server }> {
  const server = createServer((req, res) => {
    const match = /^\/api\/v1\/(body|stream)\/(\d+)(?:\/(\d+))?$/.exec(req.url ?? '');
    if (!match || req.headers.authorization !== `Bearer ${KEY}`) {
      res.writeHead(404).end();
      return;
    }
    const seed = Number(match[2]);
    if (match[1] === 'stream') {
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      writeStream(res, seed);
    } else {
      const size = Number(match[3]);
      res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': String(size) });
      writeBody(res, seed, size);
    }
  });
  server.listen(0, '127.0.0.1');
  await new Promise((ready) => server.once('listening', ready));
  return { url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, server };
}

// A seeded choice, so that a failure can be run again as it was.
function random(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 2 ** 32;
  };
}

type Answer = { ok?: unknown; error?: string };

interface Relayed {
  channel: number;
  seed: number;
  size: number; // for a stream, what it sends when it runs to its end
  received: number;
  mismatch: string | null;
  id: number | null;
  closing: string[];
  stopAsked: boolean;
  stopAnswered: boolean;
  afterStop: number;
  done: () => void;
  finished: Promise<void>;
}

// tarnwell-invoke, with each line handled as it comes rather than kept: the
// bodies run to hundreds of MiB.
class Driver {
  private child: ChildProcess;
  private answers: ((line: Answer) => void)[] = [];
  readonly relayed = new Map<number, Relayed>();
  exited: Promise<number>;

  constructor(env: Record<string, string>) {
    this.child = spawn(binary, [], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
    this.exited = new Promise((done) => this.child.once('exit', (code) => done(code ?? -1)));
    createInterface({ input: this.child.stdout! }).on('line', (text) => this.take(JSON.parse(text)));
  }

  get pid(): number {
    return this.child.pid!;
  }

  // Sends a call; its answer is the next of the answers, which come in the
  // order of the calls. `now` sees the answer as its line is read, before
  // any line after it.
  call(line: object, now?: (answer: Answer) => void): Promise<Answer> {
    return new Promise((answered) => {
      this.answers.push((answer) => {
        now?.(answer);
        answered(answer);
      });
      this.child.stdin!.write(JSON.stringify(line) + '\n');
    });
  }

  end(): void {
    this.child.stdin!.end();
  }

  private take(line: Answer & { channel?: number; bytes?: string; json?: string }): void {
    if (line.channel === undefined) {
      this.answers.shift()?.(line);
      return;
    }
    const request = this.relayed.get(line.channel);
    if (!request) throw new Error(`a message on channel ${line.channel}, which no request has`);
    if (request.stopAnswered) request.afterStop++;
    if (line.json !== undefined) {
      request.closing.push(line.json);
      request.done();
      return;
    }
    const bytes = Buffer.from(line.bytes!, 'base64');
    if (request.closing.length > 0 && request.mismatch === null) request.mismatch = 'bytes after the closing message';
    if (request.mismatch === null && !bytes.equals(bytesAt(request.seed, request.received, bytes.length))) {
      request.mismatch = `bytes ${request.received}–${request.received + bytes.length} differ`;
    }
    request.received += bytes.length;
    if (request.received > 0 && !request.stopAsked && this.onFirstBytes) this.onFirstBytes(request);
  }

  onFirstBytes: ((request: Relayed) => void) | null = null;
}

function peakKiB(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB/m.exec(status)?.[1] ?? NaN);
}

describe('the relay under load', () => {
  let station: { url: string; server: Server };
  let home: string;

  beforeAll(async () => {
    station = await startStation();
    home = mkdtempSync(join(tmpdir(), 'tarnwell-relay-load-'));
  });
  afterAll(() => {
    station?.server.close();
    rmSync(home, { recursive: true, force: true });
  });

  it('delivers every body whole and in order, and nothing after a stop, in bounded memory', async () => {
    const invoke = new Driver({
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
    });
    const saved = await invoke.call({ command: 'station_save', args: { url: station.url, key: KEY } });
    const stationId = (saved.ok as { id: string }).id;
    const pick = random(20261216);
    let nextChannel = 1;

    const round = async (): Promise<{ stopped: Relayed[]; relayed: Relayed[] }> => {
      const relayed: Relayed[] = [];
      const stops: Promise<void>[] = [];
      const chosen = new Set<number>();
      invoke.onFirstBytes = (request) => {
        if (!chosen.has(request.channel) || request.id === null) return;
        request.stopAsked = true;
        stops.push(
          invoke
            .call({ command: 'station_stop', args: { id: request.id } }, () => (request.stopAnswered = true))
            .then((answer) => {
              expect(answer).toEqual({ ok: null });
              request.done();
            }),
        );
      };
      const heads: Promise<void>[] = [];
      // A long answer may be stopped: a stream, or a body of a MiB or more.
      const send = (path: string, seed: number, size: number, long: boolean) => {
        const channel = nextChannel++;
        let done!: () => void;
        const finished = new Promise<void>((resolve) => (done = resolve));
        const request: Relayed = {
          channel, seed, size, received: 0, mismatch: null, id: null, closing: [],
          stopAsked: false, stopAnswered: false, afterStop: 0, done, finished,
        };
        invoke.relayed.set(channel, request);
        relayed.push(request);
        if (long && pick() < STOPPED_SHARE) chosen.add(channel);
        heads.push(
          invoke
            .call({
              command: 'station_fetch',
              headers: {
                'x-station-id': stationId,
                'x-station-path': path,
                'x-station-channel': `__CHANNEL__:${channel}`,
              },
              body: '',
            })
            .then((head) => {
              const ok = head.ok as { id: number; status: number } | undefined;
              expect(ok?.status, JSON.stringify(head)).toBe(200);
              request.id = ok!.id;
              // Bytes that came before the head could not be stopped then.
              if (request.received > 0 && !request.stopAsked) invoke.onFirstBytes?.(request);
            }),
        );
      };
      for (let i = 0; i < STREAMS; i++) {
        const seed = nextChannel;
        send(`/api/v1/stream/${seed}`, seed, STREAM_PIECES * STREAM_PIECE, true);
      }
      for (let i = 0; i < REQUESTS; i++) {
        const seed = nextChannel;
        const size = SIZES[Math.floor(pick() * SIZES.length)]!;
        send(`/api/v1/body/${seed}/${size}`, seed, size, size >= 1 << 20);
      }
      await Promise.all(heads);
      await Promise.all(relayed.map((r) => r.finished));
      await Promise.all(stops);
      return { stopped: relayed.filter((r) => r.stopAnswered && r.closing.length === 0), relayed };
    };

    const check = ({ stopped, relayed }: Awaited<ReturnType<typeof round>>) => {
      for (const request of relayed) {
        expect(request.mismatch, `channel ${request.channel}`).toBeNull();
        expect(request.afterStop, `channel ${request.channel}: messages after its stop answered`).toBe(0);
        if (request.closing.length > 0) {
          // Ran to its end, perhaps just before its stop came.
          expect(request.closing, `channel ${request.channel}`).toEqual(['{"end":true}']);
          expect(request.received, `channel ${request.channel}`).toBe(request.size);
        } else {
          expect(request.stopAnswered, `channel ${request.channel} neither ended nor was stopped`).toBe(true);
          expect(request.received).toBeLessThanOrEqual(request.size);
        }
      }
      // The random part really was stopped mid-way, not after its end.
      expect(stopped.length).toBeGreaterThan(0);
    };

    const first = await round();
    check(first);
    const afterFirst = peakKiB(invoke.pid);
    const second = await round();
    check(second);
    const afterSecond = peakKiB(invoke.pid);

    const relayedBytes = [...first.relayed, ...second.relayed].reduce((sum, r) => sum + r.received, 0);
    console.log(
      `relayed ${(relayedBytes / 2 ** 20).toFixed(0)} MiB on ${first.relayed.length * 2} channels, ` +
        `${first.stopped.length + second.stopped.length} stopped mid-way; ` +
        `peak ${(afterFirst / 1024).toFixed(0)} MiB after the first round, ${(afterSecond / 1024).toFixed(0)} MiB after the second`,
    );
    expect(afterSecond - afterFirst).toBeLessThan(GROWTH_LIMIT_KIB);
    expect(afterSecond).toBeLessThan(PEAK_LIMIT_KIB);

    // The program ends only once every channel is closed, and each request's
    // entry in the registry holds its channel: ending at all means the
    // registry is empty.
    invoke.end();
    const code = await Promise.race([invoke.exited, new Promise((r) => setTimeout(() => r('still running'), 10_000))]);
    expect(code).toBe(0);
  });
});
