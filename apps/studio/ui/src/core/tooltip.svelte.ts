// The desk's one tooltip. Only one is ever open, so a new one never covers
// another; it closes shortly after the pointer leaves its chip, on Escape,
// on any scroll and on resize.

import { zoom } from '../core/zoom.svelte';
import type { Box } from './tooltip-place';

/** How long a tooltip stays after the pointer leaves its anchor. */
export const CLOSE_MS = 120;

export const TOOLTIP_ID = 'desk-tooltip';

class Tooltip {
  text = $state('');
  /** The anchor's box in the page's own (unzoomed) units, or null while closed. */
  anchor = $state.raw<Box | null>(null);
  #owner: Element | null = null;
  #timer: ReturnType<typeof setTimeout> | undefined;

  show(owner: Element, text: string): void {
    clearTimeout(this.#timer);
    const rect = owner.getBoundingClientRect();
    const scale = zoom.applied || 1;
    this.#owner = owner;
    this.text = text;
    this.anchor = { top: rect.top / scale, left: rect.left / scale, width: rect.width / scale, height: rect.height / scale };
  }

  /** Whether this anchor's tooltip is the open one. */
  owns(owner: Element | undefined): boolean {
    return owner !== undefined && this.anchor !== null && this.#owner === owner;
  }

  hideSoon(): void {
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.hide(), CLOSE_MS);
  }

  hide(): void {
    clearTimeout(this.#timer);
    this.#owner = null;
    this.anchor = null;
  }
}

export const tooltip = new Tooltip();
