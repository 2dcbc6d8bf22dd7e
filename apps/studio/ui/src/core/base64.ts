// The studio's live stream reaches the page as base64 text, one message per
// chunk, so decoding sits on the path of every audio and body byte.

type Base64Decoder = (text: string) => Uint8Array;

// Newer engines decode base64 natively; the loop below is the fallback for
// those that do not.
const native = (Uint8Array as unknown as { fromBase64?: Base64Decoder }).fromBase64;

function decodeByLoop(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Turns base64 text into the bytes it stands for. */
export const decodeBase64: Base64Decoder = native ? (text) => native.call(Uint8Array, text) : decodeByLoop;
