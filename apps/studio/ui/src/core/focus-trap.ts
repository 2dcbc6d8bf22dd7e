// Keeps the keyboard inside a modal dialog while it is open, and gives the
// focus back to what opened it when it closes. Tab from the last control
// goes round to the first, and Shift+Tab from the first (or from the dialog
// itself) to the last, so that a person on the keyboard alone can never land
// on the studio hidden behind the dialog.

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

/** The controls of a dialog that Tab can reach, in order. */
export function tabStops(dialog: HTMLElement): HTMLElement[] {
  return [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => !(el as HTMLButtonElement).disabled && el.getClientRects().length > 0 && !el.closest('[inert]'),
  );
}

/** A Svelte action for a modal dialog's outer element. */
export function trapFocus(dialog: HTMLElement): { destroy(): void } {
  const opener = document.activeElement instanceof HTMLElement && !dialog.contains(document.activeElement) ? document.activeElement : null;

  // Taken on the way down, before the dialog's own keys, which keep the
  // studio's keys from acting behind it.
  const keys = (event: KeyboardEvent): void => {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    const stops = tabStops(dialog);
    const first = stops[0];
    const last = stops[stops.length - 1];
    if (first === undefined || last === undefined) {
      event.preventDefault();
      dialog.focus();
      return;
    }
    const at = document.activeElement as HTMLElement | null;
    if (event.shiftKey && (at === first || at === dialog || !dialog.contains(at))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (at === last || !dialog.contains(at))) {
      event.preventDefault();
      first.focus();
    }
  };
  document.addEventListener('keydown', keys, true);

  return {
    destroy() {
      document.removeEventListener('keydown', keys, true);
      // The focus goes back only when it was lost with the dialog, not when
      // something opened in its place has taken it.
      queueMicrotask(() => {
        const lost = document.activeElement === null || document.activeElement === document.body;
        if (lost && opener?.isConnected) opener.focus();
      });
    },
  };
}
