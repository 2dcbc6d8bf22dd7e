// UpdateState: what the updates panel knows, one per window and never
// stored. It is the only caller of the native update commands; the panel
// draws it, the frame's notice reads the version it announces, and the frame
// asks it for the check 20 seconds after start-up.

import { invoke, loadBridge, type Channel } from '../core/bridge';
import { inApp } from '../core/in-app';
import { currentGuard, type Guard } from './update-guard';
import { updateNotice } from './update-notice.svelte';
import { failureText, type Progress } from './update-texts';

export type Phase = 'idle' | 'checking' | 'downloading' | 'installing' | 'rolling-back';

/** The update the last check found. */
export interface Available {
  version: string;
  notes: string | null;
  /** Seconds since the epoch, when published. */
  date: number | null;
  /** The version the user rolled back from. */
  skipped: boolean;
  downloaded: boolean;
}

/** The answer of `update_check`. */
export interface Check {
  enabled: boolean;
  current: string;
  available: Available | null;
  previous: string | null;
}

/** How long after start-up the first check runs. */
export const CHECK_AFTER_MS = 20_000;

class UpdateState {
  phase = $state<Phase>('idle');
  check = $state.raw<Check | null>(null);
  checkedAt = $state<number | null>(null);
  error = $state('');
  progress = $state.raw<Progress | null>(null);
  refused = $state('');

  /** The version the frame announces: one that is offered and not the one rolled back from. */
  readonly announced: string | null = $derived(
    this.check?.available && !this.check.available.skipped ? this.check.available.version : null,
  );

  /** Asks whether a newer version is published; only in the app, and only when nothing else runs. */
  async runCheck(): Promise<void> {
    if (!inApp() || this.phase !== 'idle') return;
    this.phase = 'checking';
    this.error = '';
    try {
      const answer = await invoke<Check>('update_check');
      this.#store(answer);
      this.checkedAt = Date.now();
    } catch (failure) {
      this.error = `Could not check for updates: ${failureText(failure)}`;
    } finally {
      this.phase = 'idle';
    }
  }

  /** Downloads the offered version when it is not in yet, and installs it; the app then restarts. */
  async install(): Promise<void> {
    const available = this.check?.available;
    if (this.phase !== 'idle' || !available) return;
    this.error = '';
    if (this.#refusedBy(currentGuard())) return;
    try {
      if (!available.downloaded) {
        await this.#download();
        this.#markDownloaded(available.version);
      }
      // A show may have gone on air while the package came in; it then stays
      // downloaded, and the button offers to install it.
      if (this.#refusedBy(currentGuard())) return;
      this.phase = 'installing';
      await invoke('update_install');
    } catch (failure) {
      this.error = `The update was not installed: ${failureText(failure)}`;
    } finally {
      this.phase = 'idle';
      this.progress = null;
    }
  }

  /** Puts back the version kept from before the last update; the app then restarts. */
  async rollback(): Promise<void> {
    if (this.phase !== 'idle' || !this.check?.previous) return;
    this.error = '';
    if (this.#refusedBy(currentGuard())) return;
    this.phase = 'rolling-back';
    try {
      await invoke('update_rollback');
    } catch (failure) {
      this.error = `Could not roll back: ${failureText(failure)}`;
    } finally {
      this.phase = 'idle';
    }
  }

  /**
   * Clears the state for a fresh window. Nothing outside tests needs it: a
   * window that leaves its station reloads the page.
   */
  reset(): void {
    this.phase = 'idle';
    this.check = null;
    this.checkedAt = null;
    this.error = '';
    this.progress = null;
    this.refused = '';
    updateNotice.version = null;
  }

  #store(answer: Check): void {
    this.check = answer;
    updateNotice.version = this.announced;
  }

  // A refusal is not a failure: it is kept as a warning until the next
  // attempt that the guard lets through.
  #refusedBy(guard: Guard): boolean {
    this.refused = guard.blocked;
    return guard.blocked !== '';
  }

  #markDownloaded(version: string): void {
    const check = this.check;
    if (check?.available?.version !== version) return;
    this.#store({ ...check, available: { ...check.available, downloaded: true } });
  }

  // The channel can bring thousands of messages; only the latest one is drawn,
  // at most once per animation frame.
  async #download(): Promise<void> {
    this.phase = 'downloading';
    this.progress = { done: 0, total: null };
    const { Channel } = await loadBridge();
    const channel: Channel<Progress> = new Channel<Progress>();
    let latest: Progress | null = null;
    let frame: number | null = null;
    channel.onmessage = (message) => {
      latest = message;
      frame ??= requestAnimationFrame(() => {
        frame = null;
        if (this.phase === 'downloading' && latest) this.progress = latest;
      });
    };
    try {
      await invoke('update_download', { progress: channel });
    } finally {
      channel.close();
      if (frame !== null) cancelAnimationFrame(frame);
    }
  }
}

export const updateState = new UpdateState();

/**
 * Checks once, 20 seconds after the interface starts, in the app only.
 * Returns what cancels it, for a window torn down before then.
 */
export function checkAfterStart(): () => void {
  if (!inApp()) return () => undefined;
  const timer = setTimeout(() => void updateState.runCheck(), CHECK_AFTER_MS);
  return () => clearTimeout(timer);
}
