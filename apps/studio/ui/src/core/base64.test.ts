import { describe, expect, it } from 'vitest';
import { decodeBase64 } from './base64';

describe('decodeBase64', () => {
  it.each([
    ['', []],
    ['AP8=', [0, 255]],
    ['aGk=', [104, 105]],
    ['AQID', [1, 2, 3]],
  ])('decodes %j', (text, bytes) => {
    const decoded = decodeBase64(text);
    expect(decoded).toBeInstanceOf(Uint8Array);
    expect([...decoded]).toEqual(bytes);
  });

  it('keeps every byte value intact', () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const text = btoa(String.fromCharCode(...all));
    expect(decodeBase64(text)).toEqual(all);
  });
});
