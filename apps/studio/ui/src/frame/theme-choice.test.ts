import { beforeEach, describe, expect, it } from 'vitest';
import { themeChoice } from './theme-choice.svelte';

// Every surface takes its colours from the tokens, so a theme change restyles
// the whole window at once; a literal colour in a component would not follow.
const components = import.meta.glob('../**/*.svelte', { query: '?raw', import: 'default', eager: true });

beforeEach(() => localStorage.clear());

describe('choosing a theme', () => {
  it('marks the document with light or night and keeps the choice', () => {
    themeChoice.choose('night');
    expect(document.documentElement.getAttribute('data-theme')).toBe('night');
    expect(localStorage.getItem('tarnwell.theme')).toBe('night');
  });

  it('removes the mark for dark, so every override falls back', () => {
    themeChoice.choose('light');
    themeChoice.choose('dark');
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);
    expect(localStorage.getItem('tarnwell.theme')).toBe('dark');
    expect(themeChoice.current).toBe('dark');
  });
});

describe('the components’ styles', () => {
  it('use tokens, never literal colours', () => {
    const literal = /#[0-9a-f]{3,8}\b|\b(rgba?|hsla?|oklch|oklab)\(/i;
    const offenders = Object.entries(components)
      .filter(([, source]) => literal.test(/<style>([\s\S]*)<\/style>/.exec(String(source))?.[1] ?? ''))
      .map(([file]) => file);
    expect(Object.keys(components).length).toBeGreaterThan(10);
    expect(offenders).toEqual([]);
  });
});
