// The station's clock. A test gives a fixed starting instant so that every
// snapshot is reproducible: that clock stands still and moves only when the
// test steps it. Without a starting instant the clock follows real time, which
// is what a demo wants.
// A clock may also run from a chosen instant, as the demo's does, so that it
// shows a weekday morning show whenever it is started.
export class Clock {
  private readonly frozenAt: number | null;
  private offset = 0;

  constructor(start: number | null, running = false) {
    this.frozenAt = running ? null : start;
    if (running && start !== null) this.offset = start - Date.now();
  }

  get frozen(): boolean {
    return this.frozenAt !== null;
  }

  now(): number {
    return (this.frozenAt ?? Date.now()) + this.offset;
  }

  // Stepping also works on a running clock, so a demo can jump ahead to the
  // next show without waiting for it.
  advance(ms: number): number {
    this.offset += ms;
    return this.now();
  }
}
