import { randomBytes, randomInt, timingSafeEqual } from 'node:crypto';
import type { Clock } from './clock.ts';
import { refuse, type Refusal } from './http.ts';

export type Role = 'admin' | 'producer' | 'presenter' | 'screener';

export interface Account {
  id: string;
  username: string;
  name: string;
  role: Role;
  password: string;
  email: string | null;
  disabled_ms: number | null;
}

export interface Session {
  token: string;
  account_id: string;
  created_ms: number;
  expires_ms: number;
  preparing: boolean;
  ended_ms: number | null;
}

// One e-mail the station sent. The simulated station delivers nothing: tests
// read these from the outbox instead of a mailbox.
export interface Email {
  id: number;
  to: string;
  username: string;
  subject: string;
  text: string;
  code: string;
  sent_ms: number;
}

interface PendingCode {
  account_id: string;
  email: string;
  code: string;
  expires_ms: number;
  tries: number;
}

// Who a request runs as: the station key, or a member of staff signed in.
export type Principal = { kind: 'station' } | { kind: 'staff'; account: Account; session: Session };

// Sign-in tokens begin with this prefix so that the app can tell a sign-in,
// which it ends on the station when the user leaves, from a station key.
export const signInPrefix = 'tsi_';
// A sign-in lasts thirty days; a code works for ten minutes, once, and dies
// after a few wrong guesses so that six digits cannot be worked through.
export const sessionMs = 30 * 24 * 3_600_000;
export const codeMs = 10 * 60_000;
export const codeTries = 5;
export const passwordMin = 10;
export const passwordMax = 256;

export const sentences = {
  noMatch: 'That username and password do not match an account here.',
  codeNoMatch: 'That code does not match, or has run out. Ask for a new one.',
  ended: 'Your sign-in has ended. Sign in again.',
  noCredential: 'This station needs its key or a sign-in.',
} as const;

function same(a: string, b: string): boolean {
  const x = Buffer.from(a);
  const y = Buffer.from(b);
  return x.length === y.length && timingSafeEqual(x, y);
}

// The station's staff accounts, their sign-ins and the codes sent by e-mail.
export class Accounts {
  readonly sessions: Session[] = [];
  readonly outbox: Email[] = [];
  private codes: PendingCode[] = [];

  constructor(
    readonly accounts: Account[],
    private readonly key: string,
    private readonly clock: Clock,
    private readonly stationName: string,
  ) {}

  byUsername(username: string): Account | undefined {
    const wanted = username.trim().toLowerCase();
    return this.accounts.find((a) => a.username.toLowerCase() === wanted);
  }

  byId(id: string): Account | undefined {
    return this.accounts.find((a) => a.id === id);
  }

  signIn(username: unknown, password: unknown): Session | Refusal {
    if (typeof username !== 'string' || username.trim() === '') return refuse(400, 'Enter your username.', 'username');
    if (typeof password !== 'string' || password === '') return refuse(400, 'Enter your password.', 'password');
    const account = this.byUsername(username);
    if (!account || account.disabled_ms !== null || !same(account.password, password)) return refuse(401, sentences.noMatch);
    return this.open(account);
  }

  // Asking for a code answers the same whether or not the account exists, so
  // the form cannot be used to find out who works here.
  askCode(username: unknown, email: unknown): Refusal | null {
    if (typeof username !== 'string' || username.trim() === '') return refuse(400, 'Enter your username.', 'username');
    if (typeof email !== 'string' || email.trim() === '') return refuse(400, 'Enter your email address.', 'email');
    const account = this.byUsername(username);
    const to = email.trim();
    if (!account || account.disabled_ms !== null || account.email === null) return null;
    if (account.email.toLowerCase() !== to.toLowerCase()) return null;
    const now = this.clock.now();
    const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
    this.codes = this.codes.filter((c) => c.account_id !== account.id);
    this.codes.push({ account_id: account.id, email: account.email, code, expires_ms: now + codeMs, tries: 0 });
    this.outbox.push({
      id: this.outbox.length + 1,
      to: account.email,
      username: account.username,
      subject: `Your sign-in code for ${this.stationName}`,
      text: `Your code is ${code.slice(0, 3)} ${code.slice(3)}. It works for ten minutes, once. If you did not ask for it, you can ignore this e-mail.`,
      code,
      sent_ms: now,
    });
    return null;
  }

  finishCode(username: unknown, email: unknown, code: unknown): Session | Refusal {
    if (typeof username !== 'string' || typeof email !== 'string' || typeof code !== 'string') {
      return refuse(400, 'The code, username and email address are all needed.', 'code');
    }
    const account = this.byUsername(username);
    const now = this.clock.now();
    const pending = account && this.codes.find((c) => c.account_id === account.id);
    if (!account || !pending || account.disabled_ms !== null) return refuse(401, sentences.codeNoMatch);
    if (pending.expires_ms <= now || pending.email.toLowerCase() !== email.trim().toLowerCase()) {
      return refuse(401, sentences.codeNoMatch);
    }
    if (!same(pending.code, code.replace(/\s+/g, ''))) {
      pending.tries += 1;
      if (pending.tries >= codeTries) this.codes = this.codes.filter((c) => c !== pending);
      return refuse(401, sentences.codeNoMatch);
    }
    this.codes = this.codes.filter((c) => c !== pending);
    return this.open(account);
  }

  private open(account: Account): Session {
    const now = this.clock.now();
    const session: Session = {
      token: signInPrefix + randomBytes(24).toString('base64url'),
      account_id: account.id,
      created_ms: now,
      expires_ms: now + sessionMs,
      preparing: false,
      ended_ms: null,
    };
    this.sessions.push(session);
    return session;
  }

  // Works out who a bearer credential belongs to: the station key, a live
  // sign-in, or nobody ("ended" for a sign-in that no longer works, so that
  // the answer can say so).
  resolve(credential: string | null): Principal | 'ended' | 'none' {
    if (credential === null || credential === '') return 'none';
    if (same(credential, this.key)) return { kind: 'station' };
    const session = this.sessions.find((s) => s.token === credential);
    if (!session) return credential.startsWith(signInPrefix) ? 'ended' : 'none';
    const account = this.byId(session.account_id);
    if (!account || !this.live(session) || account.disabled_ms !== null) return 'ended';
    return { kind: 'staff', account, session };
  }

  live(session: Session): boolean {
    return session.ended_ms === null && session.expires_ms > this.clock.now();
  }

  end(session: Session): void {
    session.ended_ms ??= this.clock.now();
  }

  // The session record of GET /api/v1/sessions/me.
  record(principal: Principal): Record<string, unknown> {
    if (principal.kind === 'station') return { kind: 'station', role: 'admin' };
    const { account, session } = principal;
    return {
      kind: 'staff',
      role: account.role,
      account: { id: account.id, name: account.name, username: account.username },
      preparing: session.preparing,
      expires_ms: session.expires_ms,
    };
  }

  // A new password ends every other sign-in of the account; the one that
  // changed it stays.
  changePassword(principal: Principal, current: unknown, next: unknown): Refusal | null {
    if (principal.kind !== 'staff') return refuse(409, 'The station key has no password to change.');
    const { account, session } = principal;
    if (typeof current !== 'string' || current === '') return refuse(400, 'Enter your current password.', 'current');
    if (!same(account.password, current)) return refuse(403, 'That is not your current password.', 'current');
    if (typeof next !== 'string' || next === '') return refuse(400, 'Enter a password.', 'new');
    const length = [...next].length;
    if (length < passwordMin) return refuse(400, 'A password is at least 10 characters. Any characters count; a few words work well.', 'new');
    if (length > passwordMax) return refuse(400, 'A password is up to 256 characters.', 'new');
    if (next.toLowerCase() === account.username.trim().toLowerCase()) return refuse(400, 'The password cannot be the username.', 'new');
    account.password = next;
    for (const other of this.sessions) if (other.account_id === account.id && other !== session) this.end(other);
    return null;
  }

  // The sign-in answer: the token, who it is for and when it runs out.
  signedIn(session: Session): Record<string, unknown> {
    const account = this.byId(session.account_id);
    return {
      token: session.token,
      account: account ? { id: account.id, name: account.name, username: account.username, role: account.role } : null,
      expires_ms: session.expires_ms,
    };
  }
}
