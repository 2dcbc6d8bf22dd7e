import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fitFor, nextLevel, zoom } from './zoom.svelte';

describe('the fit factor', () => {
  it.each([
    [3840, 2160, 2],
    [1920, 1080, 1],
    [1280, 720, 1],
    [2560, 1080, 1],
    [2880, 1800, 1.5],
    [2200, 1300, 1.15],
    [7680, 4320, 2.5],
  ])('of a window %i × %i is %d', (width, height, fit) => {
    expect(fitFor(width, height)).toBe(fit);
  });
});

describe('the text size level', () => {
  it.each([
    [1, 1, 1.1],
    [1.9, 1, 2],
    [2, 1, 2],
    [0.8, -1, 0.7],
    [0.7, -1, 0.7],
    [1.3, -1, 1.2],
  ])('from %d one step %i is %d', (level, direction, next) => {
    expect(nextLevel(level, direction as 1 | -1)).toBe(next);
  });
});

describe('zooming the window', () => {
  let stop: () => void = () => undefined;

  beforeEach(() => {
    localStorage.clear();
    vi.stubGlobal('innerWidth', 3840);
    vi.stubGlobal('innerHeight', 2160);
  });

  afterEach(() => stop());

  function press(key: string, modifiers: KeyboardEventInit = { ctrlKey: true }): KeyboardEvent {
    const event = new KeyboardEvent('keydown', { key, cancelable: true, ...modifiers });
    dispatchEvent(event);
    return event;
  }

  it('applies the saved level times the fit, and publishes the window’s size in zoomed units', () => {
    localStorage.setItem('tarnwell.zoom', '1.2');
    stop = zoom.start();

    const root = document.documentElement.style;
    expect(root.getPropertyValue('zoom')).toBe('2.4');
    expect(root.getPropertyValue('--win-w')).toBe('1600px');
    expect(root.getPropertyValue('--win-h')).toBe('900px');
  });

  it.each([
    ['=', 1.1],
    ['+', 1.1],
    ['-', 0.9],
    ['_', 0.9],
  ])('takes Ctrl with “%s” before anyone else and keeps the level', (key, level) => {
    stop = zoom.start();
    const later = vi.fn();
    addEventListener('keydown', later);

    const event = press(key);

    removeEventListener('keydown', later);
    expect(event.defaultPrevented).toBe(true);
    expect(later).not.toHaveBeenCalled();
    expect(zoom.level).toBe(level);
    expect(localStorage.getItem('tarnwell.zoom')).toBe(String(level));
  });

  it('resets with Ctrl+0, and leaves keys with Alt alone', () => {
    stop = zoom.start();
    press('=');
    press('=');
    expect(press('=', { ctrlKey: true, altKey: true }).defaultPrevented).toBe(false);
    expect(zoom.level).toBe(1.2);
    press('0', { metaKey: true });
    expect(zoom.level).toBe(1);
  });

  it('follows the window as it is resized', () => {
    stop = zoom.start();
    vi.stubGlobal('innerWidth', 1920);
    vi.stubGlobal('innerHeight', 1080);
    dispatchEvent(new Event('resize'));
    expect(zoom.fit).toBe(1);
    expect(document.documentElement.style.getPropertyValue('zoom')).toBe('1');
  });
});
