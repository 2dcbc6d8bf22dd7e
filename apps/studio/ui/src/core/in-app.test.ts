import { describe, expect, it, vi } from 'vitest';
import { inApp } from './in-app';

describe('inApp', () => {
  it.each([
    ['tarnwell://studio.invalid/', true],
    ['tarnwell://studio.invalid/index.html?panel=desk', true],
    ['http://studio.invalid/', true],
    ['http://127.0.0.1:8080/', false],
    ['https://radio.example/studio/', false],
  ])('%s in the app: %s', (address, expected) => {
    vi.stubGlobal('location', new URL(address));
    expect(inApp()).toBe(expected);
  });

  it('follows the location each time it is asked', () => {
    vi.stubGlobal('location', new URL('http://127.0.0.1:8080/'));
    expect(inApp()).toBe(false);
    vi.stubGlobal('location', new URL('tarnwell://studio.invalid/'));
    expect(inApp()).toBe(true);
  });
});
