// The window's Live or Preparing mode. A preparing window shows the live desk
// but cannot change what is on air, so a presenter can set up their own show
// while someone else's is on. Only staff sessions have a mode; the station
// key is always live.

import { readStored, storageKeys, writeStored } from './browser-storage';
import { held } from './held.svelte';
import { registerReset, releaseHeldKeys } from './leaving';
import { notes } from './notes.svelte';
import { session, sessionRecord, type SessionRecord } from './session.svelte';
import { showsList } from './shows-list.svelte';
import { jsonRequest } from './station-client';
import { studio } from './studio.svelte';

export type Mode = 'live' | 'preparing';

/** Whose show the step's show on air is, seen from this window's account. */
export type Whose = 'none' | 'mine' | 'other';

const PROBLEM_NOTE_MS = 15_000;
const NUDGE_MS = 1200;

export function hasMode(record: SessionRecord | null): record is SessionRecord & { preparing: boolean } {
  return typeof record?.preparing === 'boolean';
}

function messageOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

class PrepareState {
  menu = $state(false);
  /** The choice the menu opens with, or null for none. */
  pick = $state<Mode | null>(null);
  busy = $state(false);
  problem = $state('');
  settled = $state(false);
  /** A refused action has just pointed at the banner. */
  nudged = $state(false);
  #nudgeTimer: ReturnType<typeof setTimeout> | undefined;

  readonly mode: Mode | null = $derived(
    hasMode(session.me) ? (session.me.preparing ? 'preparing' : 'live') : null,
  );

  readonly whose: Whose = $derived.by(() => {
    const step = studio.view?.step;
    if (!step?.on_air || !step.show) return 'none';
    return showsList.presents(session.me?.account?.id, step.show.slug) ? 'mine' : 'other';
  });

  /** The name of the show on air, for the texts that name it. */
  readonly showOnAir: string = $derived(studio.view?.step?.on_air ? (studio.view.step.show?.name ?? '') : '');

  openMenu(pick: Mode | null = null): void {
    this.problem = '';
    this.pick = pick;
    this.menu = true;
  }

  closeMenu(): void {
    this.menu = false;
    this.pick = null;
  }

  /** A refused action points at the banner for a moment. */
  nudge(): void {
    this.nudged = true;
    clearTimeout(this.#nudgeTimer);
    this.#nudgeTimer = setTimeout(() => (this.nudged = false), NUDGE_MS);
  }

  /**
   * Asks the station for the other mode. The answer is the new session
   * record. A failure keeps the mode, leaves its sentence in `problem` and
   * answers false.
   */
  async setMode(preparing: boolean): Promise<boolean> {
    const me = session.me;
    if (this.busy || !hasMode(me)) return false;
    releaseHeldKeys();
    if (preparing) held.armed = null;
    this.busy = true;
    this.problem = '';
    try {
      session.me = sessionRecord(await jsonRequest('PUT', '/api/v1/sessions/me/mode', { preparing })) ?? me;
      this.settle(me.account?.id);
      this.closeMenu();
      return true;
    } catch (failure) {
      this.problem = messageOf(failure);
      return false;
    } finally {
      this.busy = false;
    }
  }

  /**
   * The start-of-window decision, once the session, the shows and a snapshot
   * are in: a presenter whose own show is not the one on air starts
   * preparing, so that a new window cannot drive someone else's show by
   * accident.
   */
  async decide(): Promise<void> {
    const me = session.me;
    if (this.settled || !hasMode(me)) return;
    const account = me.account?.id;
    if (account !== undefined && readStored(storageKeys.prepareSettled) === account) {
      this.settled = true;
      return;
    }
    this.settled = true;
    if (showsList.state === 'failed') return;
    if (me.preparing || !showsList.presentsAny(account) || this.whose === 'mine') {
      this.settle(account);
      return;
    }
    if (!(await this.setMode(true))) {
      notes.showNote(
        'warning',
        'This window could not start preparing',
        `${this.problem} It is live: its keys and buttons change what is on air.`,
        PROBLEM_NOTE_MS,
      );
    }
  }

  settle(account: string | undefined): void {
    this.settled = true;
    if (account !== undefined) writeStored(storageKeys.prepareSettled, account);
  }

  reset(): void {
    this.closeMenu();
    this.busy = false;
    this.problem = '';
    this.settled = false;
    this.nudged = false;
    clearTimeout(this.#nudgeTimer);
    showsList.reset();
  }
}

export const prepare = new PrepareState();

registerReset('prepare', () => prepare.reset());
