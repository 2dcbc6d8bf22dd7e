// The window's theme as the user chose it, kept for the next start.

import { storageKeys, writeStored } from './browser-storage';
import { readTheme } from './preferences';
import { applyTheme, type Theme } from './theme';

class ThemeChoice {
  current = $state<Theme>(readTheme());

  choose(theme: Theme): void {
    this.current = theme;
    applyTheme(theme);
    writeStored(storageKeys.theme, theme);
  }
}

export const themeChoice = new ThemeChoice();
