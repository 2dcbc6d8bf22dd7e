// SessionState: who this window runs as, and whether its sign-in has ended.
// The station keeps the session; this is the window's copy of its record.

import { inApp } from './in-app';
import { registerReset } from './leaving';
import { jsonRequest } from './station-client';
import { RequestError } from './station-errors';

export interface SessionRecord {
  kind: string;
  role: string;
  account?: { id: string; name?: string; username?: string };
  /** Staff only: a boolean gives the window its Live or Preparing mode. */
  preparing?: boolean;
  [field: string]: unknown;
}

/** A record is taken only when its `role` and `kind` are both text. */
export function sessionRecord(value: unknown): SessionRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const { kind, role } = value as Record<string, unknown>;
  return typeof kind === 'string' && typeof role === 'string' ? (value as SessionRecord) : null;
}

class SessionState {
  me = $state.raw<SessionRecord | null>(null);
  /** The first read has finished, whatever it found. */
  loaded = $state(false);
  /** Why the sign-in ended, or null while it holds. */
  ended = $state<string | null>(null);
  /**
   * In a browser, the station's sentence when it refused the tab's token, or
   * the want of one: the tab is not signed in. The app tells the same through
   * the session-ended dialog instead.
   */
  refused = $state<string | null>(null);

  /** Keeps the first reason: it is the one that ended the sign-in. */
  recordEnded(sentence: string): void {
    this.ended ??= sentence;
  }

  reset(): void {
    this.me = null;
    this.loaded = false;
    this.ended = null;
    this.refused = null;
  }
}

export const session = new SessionState();

registerReset('account', () => session.reset());

/**
 * The frame's sign-in-ended handler. Only the app can sign in again, so only
 * there does a 401 end the sign-in; in a browser it is an ordinary failure.
 */
export function signInEndedHere(sentence: string): boolean {
  if (!inApp()) return false;
  session.recordEnded(sentence);
  return true;
}

/** Reads the session record; a failed read leaves none. */
export async function loadSession(): Promise<void> {
  try {
    session.me = sessionRecord(await jsonRequest('GET', '/api/v1/sessions/me'));
  } catch (failure) {
    session.me = null;
    if (!inApp() && failure instanceof RequestError && failure.status === 401) session.refused = failure.message;
  } finally {
    session.loaded = true;
  }
}
