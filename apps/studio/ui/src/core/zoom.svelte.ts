// The text size: the user's own level, times a fit factor that follows the
// window, so that the studio reads the same on a large screen as on a small
// one. The product is applied to the whole document.

import { storageKeys, writeStored } from './browser-storage';
import { readZoom } from './preferences';

const LEVEL_MIN = 0.7;
const LEVEL_MAX = 2;
const LEVEL_STEP = 0.1;
const FIT_MAX = 2.5;
// The window size the studio is laid out for at a fit of 1.
const DESIGN_WIDTH = 1920;
const DESIGN_HEIGHT = 1080;

/** The level one step up (1) or down (−1), kept within 0.7 to 2. */
export function nextLevel(level: number, direction: 1 | -1): number {
  const next = Math.round((level + direction * LEVEL_STEP) * 10) / 10;
  return Math.min(LEVEL_MAX, Math.max(LEVEL_MIN, next));
}

/** The fit factor of a window: never below 1, at most 2.5, in steps of 0.05. */
export function fitFor(width: number, height: number): number {
  const fit = Math.min(width / DESIGN_WIDTH, height / DESIGN_HEIGHT);
  return Math.round(Math.min(FIT_MAX, Math.max(1, fit)) * 20) / 20;
}

class Zoom {
  level = $state(1);
  fit = $state(1);
  /** The zoom the document is drawn at. */
  readonly applied: number = $derived(Math.round(this.level * this.fit * 1000) / 1000);

  zoomIn(): void {
    this.#choose(nextLevel(this.level, 1));
  }

  zoomOut(): void {
    this.#choose(nextLevel(this.level, -1));
  }

  resetLevel(): void {
    this.#choose(1);
  }

  /** Takes the saved level and the window's size, and follows both from now on. */
  start(): () => void {
    this.level = readZoom();
    const resized = () => {
      this.fit = fitFor(innerWidth, innerHeight);
      this.#apply();
    };
    resized();
    addEventListener('resize', resized);
    // Taken before any other handler, so that no surface's own keys can
    // swallow the text size keys.
    addEventListener('keydown', this.#keys, { capture: true });
    return () => {
      removeEventListener('resize', resized);
      removeEventListener('keydown', this.#keys, { capture: true });
    };
  }

  #keys = (event: KeyboardEvent): void => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    if (event.key === '+' || event.key === '=') this.zoomIn();
    else if (event.key === '-' || event.key === '_') this.zoomOut();
    else if (event.key === '0') this.resetLevel();
    else return;
    event.preventDefault();
    event.stopImmediatePropagation();
  };

  #choose(level: number): void {
    this.level = level;
    writeStored(storageKeys.zoom, String(level));
    this.#apply();
  }

  #apply(): void {
    const root = document.documentElement;
    root.style.setProperty('zoom', String(this.applied));
    // The style sheet lays out against the window as the zoomed page sees it.
    root.style.setProperty('--win-w', `${innerWidth / this.applied}px`);
    root.style.setProperty('--win-h', `${innerHeight / this.applied}px`);
  }
}

export const zoom = new Zoom();
