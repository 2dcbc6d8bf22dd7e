import { render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { runResets } from '../core/leaving';
import { nav, type Tab } from '../core/navigation.svelte';
import { studio } from '../core/studio.svelte';
import { panelDescription } from './panel-names';
import Surface from './Surface.svelte';

// A surface loaded on first showing arrives a few turns after the tab
// changes, or once its modules are compiled on a first import in tests.
async function shown(selector: string): Promise<Element> {
  const end = Date.now() + 5000;
  while (Date.now() < end) {
    const found = document.querySelector(selector);
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 10));
    await tick();
  }
  throw new Error(`nothing matches ${selector}`);
}

beforeEach(() => {
  runResets();
  document.body.innerHTML = '';
});

describe('the surface under the bars', () => {
  it.each<[Tab, string, string, string]>([
    ['schedule', 'calendar.week', 'Schedule', 'The week schedule is not part of this build yet.'],
  ])('loads the %s tab when it is first shown', async (tab, panel, title, text) => {
    nav.tab = tab;
    render(Surface);
    const section = await shown(`[data-panel="${panel}"]`);
    expect(section.querySelector('h1')?.textContent).toBe(title);
    expect(section.querySelector('p')?.textContent).toBe(text);
  });

  it('loads the screener tab when it is first shown, its queue empty before the first snapshot', async () => {
    nav.tab = 'screener';
    render(Surface);
    const section = await shown('[data-panel="screener.queue"]');
    expect(section.querySelector('h2')?.textContent?.replace(/\s+/g, ' ').trim()).toBe('Callers 0 from the player page');
    expect(section.querySelector('p')?.textContent).toBe(
      'Nobody is calling. Callers join from the player page; they appear here in the order they call.',
    );
    expect(document.querySelector('h1')?.textContent).toBe('Tarnwell screener: callers and chat');
  });

  it('loads the carts tab when it is first shown, its loudness waiting for the catalogue', async () => {
    nav.tab = 'carts';
    render(Surface);
    const section = await shown('[data-panel="carts.wall"]');
    expect(section.querySelector('h1')?.textContent).toBe('Tarnwell carts');
    expect(section.textContent?.replace(/\s+/g, ' ')).toContain('Every cart plays at … · mixed in the desk, heard in every return');
    expect(section.querySelectorAll('[data-cart-slot]')).toHaveLength(24);
  });

  it('shows Settings in place of the tab, without the updates panel in a browser', async () => {
    nav.tab = 'carts';
    nav.settings = true;
    studio.zone = 'Europe/London';
    render(Surface);
    const section = await shown('[data-panel="settings.zone"]');
    expect(section.querySelector('p')?.textContent).toBe(
      'The station’s settings are not part of this build yet. The station keeps its clock in Europe/London.',
    );
    expect(document.querySelector('[data-panel="settings.updates"]')).toBeNull();
    expect(document.querySelector('[data-panel="carts.wall"]')).toBeNull();
  });
});

describe('the words of the panel labels', () => {
  it.each([
    ['desk.tile.6', 'Strip 6 of the desk'],
    ['carts.bank.5', 'Cart bank 5'],
    ['screener.toast', 'The window’s note on the Screener tab'],
    ['settings.updates', 'Updates of the studio app'],
    ['studio.stations.leave', 'Leaving this station'],
    ['desk.tile.7', ''],
  ])('describe %s as “%s”', (name, words) => {
    expect(panelDescription(name)).toBe(words);
  });
});
