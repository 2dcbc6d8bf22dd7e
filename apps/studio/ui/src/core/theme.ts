// The three themes are three sets of values for the same design tokens. Dark
// is the style sheet's own set, in force when the document carries no mark.

const THEMES = ['dark', 'light', 'night'] as const;

export type Theme = (typeof THEMES)[number];

export function isTheme(value: unknown): value is Theme {
  return THEMES.includes(value as Theme);
}

/** Marks the document element with the theme, or clears the mark for dark. */
export function applyTheme(theme: Theme): void {
  const root = document.documentElement;
  if (theme === 'dark') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', theme);
}
