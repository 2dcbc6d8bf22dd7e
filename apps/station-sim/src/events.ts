import type { ServerResponse } from 'node:http';
import type { Principal } from './accounts.ts';
import type { Misbehave } from './misbehave.ts';

// One open studio event stream: the response it writes to and the credential
// it was opened with, checked again before every snapshot so that a sign-in
// that ends also ends its stream.
interface Stream {
  res: ServerResponse;
  credential: string;
  sent: number;
}

export interface EventHubParts {
  snapshot: (principal: Principal) => Record<string, unknown>;
  resolve: (credential: string) => Principal | null;
  misbehave: Misbehave;
  keepAliveMs: number;
}

// Server-sent events framing: one `data:` line per snapshot (JSON text never
// holds a raw line break), frames ended by a blank line, and line ends that
// are single line feeds, since the app does not treat a carriage return as a
// line end.
export function dataFrame(payload: unknown): string {
  return `data: ${JSON.stringify(payload)}\n\n`;
}

export function commentFrame(words: string): string {
  return `: ${words}\n\n`;
}

// The studio event stream of GET /api/v1/studio/events, for every window that
// follows the studio.
export class EventHub {
  private streams = new Set<Stream>();
  private keepAlive: NodeJS.Timeout;

  constructor(private readonly parts: EventHubParts) {
    // A comment now and then keeps idle proxies from closing the connection
    // when snapshots stop, for instance while the desk is quiet.
    this.keepAlive = setInterval(() => this.comment('keep-alive'), parts.keepAliveMs);
    this.keepAlive.unref();
  }

  get open(): number {
    return this.streams.size;
  }

  attach(res: ServerResponse, credential: string, principal: Principal): void {
    res.writeHead(200, {
      'Content-Type': 'text/event-stream; charset=utf-8',
      'Cache-Control': 'no-store',
      Connection: 'keep-alive',
      'X-Accel-Buffering': 'no',
    });
    res.flushHeaders();
    const stream: Stream = { res, credential, sent: 0 };
    this.streams.add(stream);
    res.on('close', () => this.streams.delete(stream));
    if (this.parts.misbehave.settings.stream === 'stall') return;
    res.write(commentFrame('connected'));
    this.send(stream, principal);
  }

  // Sends every open stream the snapshot as its session sees it.
  push(): void {
    for (const stream of this.streams) {
      const principal = this.parts.resolve(stream.credential);
      if (!principal) {
        this.finish(stream);
        continue;
      }
      this.send(stream, principal);
    }
  }

  private send(stream: Stream, principal: Principal): void {
    const mode = this.parts.misbehave.settings.stream;
    if (mode === 'stall') return;
    stream.res.write(dataFrame(this.parts.snapshot(principal)));
    stream.sent += 1;
    if (mode === 'drop') this.finish(stream);
  }

  private comment(words: string): void {
    if (this.parts.misbehave.settings.stream === 'stall') return;
    for (const stream of this.streams) stream.res.write(commentFrame(words));
  }

  private finish(stream: Stream): void {
    this.streams.delete(stream);
    stream.res.end();
  }

  // Ends every open stream, as a station does when it drops its clients.
  dropAll(): void {
    for (const stream of [...this.streams]) this.finish(stream);
  }

  close(): void {
    clearInterval(this.keepAlive);
    for (const stream of [...this.streams]) {
      this.streams.delete(stream);
      stream.res.destroy();
    }
  }
}
