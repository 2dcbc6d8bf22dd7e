import { beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './bridge';
import { openLink } from './open-link';

vi.mock('./bridge', () => ({ invoke: vi.fn() }));

const invokeMock = vi.mocked(invoke);
const openMock = vi.fn<typeof window.open>();

beforeEach(() => {
  vi.stubGlobal('open', openMock);
});

const APP = 'tarnwell://studio.invalid/';
const BROWSER = 'http://127.0.0.1:8080/';

describe.each([
  ['in the app', APP],
  ['in a browser', BROWSER],
])('%s', (_setting, page) => {
  it.each(['mailto:desk@radio.example', 'ftp://files.radio.example/show.mp3', 'javascript:alert(1)', 'not an address'])(
    'opens nothing for %s',
    async (url) => {
      vi.stubGlobal('location', new URL(page));
      await expect(openLink(url)).resolves.toBe(false);
      expect(openMock).not.toHaveBeenCalled();
      expect(invokeMock).not.toHaveBeenCalled();
    },
  );
});

describe('in a browser', () => {
  it('opens the address in a new tab without opener or referrer', async () => {
    vi.stubGlobal('location', new URL(BROWSER));
    await expect(openLink('https://radio.example/schedule')).resolves.toBe(true);
    expect(openMock).toHaveBeenCalledWith('https://radio.example/schedule', '_blank', 'noopener,noreferrer');
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

describe('in the app', () => {
  beforeEach(() => {
    vi.stubGlobal('location', new URL(APP));
  });

  it('hands the address to the native core', async () => {
    invokeMock.mockResolvedValue(null);
    await expect(openLink('http://radio.example/')).resolves.toBe(true);
    expect(invokeMock).toHaveBeenCalledWith('open_link', { url: 'http://radio.example/' });
    expect(openMock).not.toHaveBeenCalled();
  });

  it('answers false when the core could not open it', async () => {
    invokeMock.mockRejectedValue('no browser could be opened: No such file or directory');
    await expect(openLink('https://radio.example/')).resolves.toBe(false);
  });
});
