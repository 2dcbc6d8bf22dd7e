// Leaving this window's station, and everything the interface keeps so that
// it can leave cleanly. Every way of leaving (a switch, a removal or a
// sign-out of the current station, a sign-in the station has ended, the
// window closing) runs the same phases in the same order: held keys are let
// go and their releases answered, live links are cut, the window is marked
// as changing station so that no request reaches the old one, every module
// goes back to its first state, the book is told, and the page reloads so
// that nothing of the old station reaches the new one.

import { setChangingStation } from './changing-station';
import { reloadPage } from './reload';

// Resets: every module that keeps state registers how to put it back to its
// first values.

const resets = new Map<string, () => void>();

/**
 * Registers the reset of one module under its name. Registering a name again
 * replaces the function but keeps the name's place in the order.
 */
export function registerReset(name: string, reset: () => void): void {
  resets.set(name, reset);
}

/**
 * Runs every reset in the order the names were first registered. A failing
 * reset must not keep the others from running, so its exception is ignored.
 */
export function runResets(): void {
  for (const reset of [...resets.values()]) {
    try {
      reset();
    } catch {
      // Ignored: the page reloads next and starts from nothing anyway.
    }
  }
}

// Teardowns: live links (the studio event stream, the chat socket) register
// how to stop them, so that no answer from the old station arrives after the
// window has left it.

const teardowns = new Map<string, () => void>();

/**
 * Registers the stop function of one live link under its name and returns
 * its unregister function. Unregistering removes the entry only while it
 * still holds this function, so a link that was replaced under the same name
 * cannot remove its successor.
 */
export function registerTeardown(name: string, stop: () => void): () => void {
  teardowns.set(name, stop);
  return () => {
    if (teardowns.get(name) === stop) teardowns.delete(name);
  };
}

/** Runs every stop function in registration order, ignoring exceptions. */
export function runTeardowns(): void {
  for (const stop of [...teardowns.values()]) {
    try {
      stop();
    } catch {
      // Ignored: one link that fails to stop must not keep the others open.
    }
  }
}

// Held keys: talk keys act while they are held. Before the window changes its
// mode or leaves its station, and whenever it is hidden, every held key is
// let go, so that no talk stays latched on the desk. The desk's key map puts
// its own release here; it answers with the talk-off requests it sent, so
// that a leave can wait for them before it cuts the window off.

type Release = () => void | Promise<unknown>;

let release: Release = () => undefined;

export function setHeldKeysRelease(next: Release): void {
  release = next;
}

/**
 * Lets go of every held key. The promise settles once every talk-off has
 * been answered or has failed; it never rejects, since a failure here must
 * not stop what comes next.
 */
export async function releaseHeldKeys(): Promise<void> {
  try {
    await release();
  } catch {
    // Ignored: the keys' own release on the station side still follows.
  }
}

// How long a leave waits for the talk-offs of held keys. Every relayed
// request still in flight is stopped once the window leaves, so a talk-off
// must be answered before that; but a station that never answers must not
// keep the window from leaving it.
export const RELEASE_WAIT_MS = 5000;

function releaseBeforeLeaving(): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, RELEASE_WAIT_MS);
  });
  return Promise.race([releaseHeldKeys(), limit]).finally(() => clearTimeout(timer));
}

// The end of a sign-in: a 401 from the station. The window frame registers
// the handler that decides what that means here; the latch then tells the
// studio event stream not to reconnect.

/** Told the station's sentence; answers whether the sign-in is now over. */
export type SignInEndedHandler = (sentence: string) => boolean;

export const SIGN_IN_ENDED = 'Your sign-in has ended. Sign in again.';

// The chat keeps sessions of its own, so its refusals say nothing about the
// window's sign-in.
const CHAT_PATHS = '/api/v1/chat/';

let handler: SignInEndedHandler | null = null;
let latched = false;

export function setSignInEndedHandler(next: SignInEndedHandler | null): void {
  handler = next;
}

/** Whether the handler has said that this window's sign-in is over. */
export function signInEnded(): boolean {
  return latched;
}

registerReset('api', () => {
  latched = false;
});

async function sentenceOf(answer: Response): Promise<string> {
  try {
    const body: unknown = await answer.clone().json();
    const error = (body as { error?: unknown } | null)?.error;
    if (typeof error === 'string' && error !== '') return error;
  } catch {
    // An unreadable body says no more than a bare 401.
  }
  return SIGN_IN_ENDED;
}

/**
 * Applied to every answer before its caller sees it. The answer itself is
 * left unread, so the caller still reports the 401 in the station's words.
 */
export async function noticeSignInEnded(address: string, answer: Response): Promise<void> {
  if (answer.status !== 401 || !handler || address.includes(CHAT_PATHS)) return;
  const sentence = await sentenceOf(answer);
  if (handler(sentence)) latched = true;
}

// The leave itself.

/**
 * One way of leaving. Each but the window closing tells the book (or the
 * native side) what changes; that call's failure is ignored, since the reload
 * shows whatever the book then holds. A closing window tells nothing and
 * does not reload: the page is going anyway.
 */
export type Leave =
  | { way: 'switch' | 'remove' | 'sign-out' | 'session ended'; changeBook: () => Promise<unknown> }
  | { way: 'closing' };

/** Leaves this window's station by one way, through every phase in order. */
export async function leaveStation(leave: Leave): Promise<void> {
  await releaseBeforeLeaving();
  runTeardowns();
  setChangingStation();
  runResets();
  if (leave.way === 'closing') return;
  try {
    await leave.changeBook();
  } catch {
    // Ignored: the reload starts the window afresh from whatever the book holds.
  }
  reloadPage();
}
