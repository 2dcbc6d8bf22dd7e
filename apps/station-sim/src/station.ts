import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { createHandler } from './server.ts';
import type { SeedName } from './seed.ts';
import { World } from './world.ts';

export interface StationOptions {
  port: number;
  seed: SeedName;
  clock: number | null;
  key: string;
  uiDir: string;
  version: string;
  // Misbehaviour to start with, as the test-only endpoint takes it.
  misbehave?: unknown;
  // How often every stream gets a snapshot even when nothing changed, and how
  // often a keep-alive comment is sent; tests shorten them.
  beatMs?: number;
  keepAliveMs?: number;
}

export interface Station {
  url: string;
  port: number;
  world: World;
  close: () => Promise<void>;
}

// The station version it reports on /health: the same release as the app.
export const stationVersion = '1.1.0';
export const defaultBeatMs = 1000;
export const defaultKeepAliveMs = 10_000;

// Starts the station on loopback. Nothing else on the network can reach it:
// the test-only endpoints and the demo key must never be exposed.
export async function startStation(options: StationOptions): Promise<Station | string> {
  const world = new World({
    seed: options.seed,
    clock: options.clock,
    key: options.key,
    version: options.version,
    keepAliveMs: options.keepAliveMs ?? defaultKeepAliveMs,
  });
  if (options.misbehave !== undefined) {
    const refused = world.misbehave.update(options.misbehave);
    if (refused) {
      world.close();
      return refused.error;
    }
  }
  const server: Server = createServer(createHandler(world, options.uiDir));
  // Snapshots stream for as long as the app watches, so no request time-out.
  server.requestTimeout = 0;
  const listening = await new Promise<string | null>((done) => {
    server.once('error', (err) => done(err.message));
    server.listen(options.port, '127.0.0.1', () => done(null));
  });
  if (listening !== null) {
    world.close();
    return `The station could not listen on port ${options.port}: ${listening}`;
  }
  const beat = setInterval(() => world.beat(), options.beatMs ?? defaultBeatMs);
  const port = (server.address() as AddressInfo).port;
  return {
    url: `http://127.0.0.1:${port}`,
    port,
    world,
    close: () =>
      new Promise<void>((done) => {
        clearInterval(beat);
        world.close();
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}
