// What this window holds on the desk between one press and the next: a
// destructive action armed for its second press, and the people a held talk
// key talks to. The frame's tick disarms a first press left too long; the
// updates panel waits while a talk is held.

import { registerReset } from './leaving';

/** How long an armed action waits for its second press; a press at exactly this age still counts. */
export const ARM_MS = 3000;

export function withinArmWindow(armedAt: number, now: number): boolean {
  const age = now - armedAt;
  return age >= 0 && age <= ARM_MS;
}

/** A destructive action waiting for its second press. */
export interface Armed {
  what: string;
  when: number;
  identity?: string;
}

class HeldState {
  armed = $state.raw<Armed | null>(null);
  /** The identities being talked to while a talk key is held; replaced whole on each change. */
  talking = $state.raw<ReadonlySet<string>>(new Set());

  reset(): void {
    this.armed = null;
    this.talking = new Set();
  }
}

export const held = new HeldState();

registerReset('held', () => held.reset());
