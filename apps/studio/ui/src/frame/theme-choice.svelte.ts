// The window's theme as the user chose it, kept for the next start.

import { storageKeys, writeStored } from '../core/browser-storage';
import { readTheme } from '../core/preferences';
import { applyTheme, type Theme } from '../core/theme';

class ThemeChoice {
  current = $state<Theme>(readTheme());

  choose(theme: Theme): void {
    this.current = theme;
    applyTheme(theme);
    writeStored(storageKeys.theme, theme);
  }
}

export const themeChoice = new ThemeChoice();
