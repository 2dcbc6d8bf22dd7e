// What the updates tests share: a stand-in for the bridge's progress
// channel, answers of the update check, studio snapshots and calls that
// settle when the test says so.

import { vi } from 'vitest';
import { loadBridge } from '../core/bridge';
import { inApp } from '../core/in-app';
import { runResets } from '../core/leaving';
import type { Snapshot, Source } from '../core/snapshot';
import { studio } from '../core/studio.svelte';
import { updateState, type Check } from './update-state.svelte';

/** Stands in for the bridge's Channel: the test sends what native code would. */
export class FakeChannel<T = unknown> {
  static made: FakeChannel[] = [];
  onmessage: ((message: T) => void) | null = null;
  closed = false;

  constructor() {
    FakeChannel.made.push(this as FakeChannel);
  }

  send(message: T): void {
    if (!this.closed) this.onmessage?.(message);
  }

  close(): void {
    this.closed = true;
  }

  toJSON(): string {
    return `__CHANNEL__:${FakeChannel.made.indexOf(this as FakeChannel) + 1}`;
  }
}

export function answer(available: Partial<NonNullable<Check['available']>> | null, previous: string | null = null): Check {
  return {
    enabled: true,
    current: '1.1.0',
    available:
      available === null
        ? null
        : { version: '1.2.0', notes: null, date: null, skipped: false, downloaded: false, ...available },
    previous,
  };
}

export const DISABLED: Check = { enabled: false, current: '1.1.0', available: null, previous: null };

function strip(slot: number, on_air: boolean): Source {
  return { identity: `person-${slot}`, name: `Person ${slot}`, role: 'guest', slot, on_air, mute: false };
}

/** A studio whose desk and playout are up, with so many strips on air. */
export function studioOnAir(onAir: number): Snapshot {
  const sources = [1, 2, 3].map((slot) => strip(slot, slot <= onAir));
  return { now_ms: 1_796_119_200_000, desk: { reachable: true, playout: { connected: true, for_ms: 1000 } }, sources };
}

export const ON_AIR_2 = 'The station is on air: 2 strips are open on the desk. Updating waits until nothing is open.';

/** A call that stays open until the test settles it. */
export function pending<T = unknown>(): { promise: Promise<T>; resolve: (value: T) => void; reject: (why: unknown) => void } {
  let resolve!: (value: T) => void;
  let reject!: (why: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** Animation frames that run only when the test says so. */
export class Frames {
  #waiting = new Map<number, FrameRequestCallback>();
  #last = 0;
  requested = 0;

  request = (callback: FrameRequestCallback): number => {
    this.requested += 1;
    this.#waiting.set(++this.#last, callback);
    return this.#last;
  };

  cancel = (id: number): void => {
    this.#waiting.delete(id);
  };

  get count(): number {
    return this.#waiting.size;
  }

  run(): void {
    const callbacks = [...this.#waiting.values()];
    this.#waiting.clear();
    for (const callback of callbacks) callback(0);
  }
}

/**
 * Starts a test from a quiet studio in the app: the bridge hands out fake
 * channels, animation frames run when the test says, and the update state
 * and the window's state are new. The test file mocks the bridge and the
 * in-app check; this answers the frames to step.
 */
export function freshUpdateWorld(): Frames {
  vi.mocked(inApp).mockReturnValue(true);
  vi.mocked(loadBridge).mockResolvedValue({ Channel: FakeChannel } as unknown as Awaited<ReturnType<typeof loadBridge>>);
  FakeChannel.made = [];
  const frames = new Frames();
  vi.stubGlobal('requestAnimationFrame', frames.request);
  vi.stubGlobal('cancelAnimationFrame', frames.cancel);
  updateState.reset();
  runResets();
  studio.view = studioOnAir(0);
  return frames;
}
