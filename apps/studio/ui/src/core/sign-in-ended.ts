// How the interface notices that its sign-in has ended: a 401 from the
// station. The window frame registers the handler that decides what that
// means here; the latch then tells the studio event stream not to reconnect.

import { registerReset } from './reset-registry';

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
