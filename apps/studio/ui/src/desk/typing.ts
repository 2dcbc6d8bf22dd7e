// Typing takes precedence over the desk's keys: a "q" typed into a name
// field must never cue strip 1. This decides, from the focused element,
// whether the user is typing.

// Inputs of these types are pressed or slid, not typed into.
const NOT_TYPED = new Set(['button', 'checkbox', 'radio', 'submit', 'reset', 'range']);

/** Whether keys go to a field: Settings is open, or the focus is in a text area, an editable element or a typed input. */
export function inTextField(focus: Element | null, settingsOpen: boolean): boolean {
  if (settingsOpen) return true;
  if (focus === null) return false;
  if (focus instanceof HTMLTextAreaElement) return true;
  if (focus instanceof HTMLInputElement) return !NOT_TYPED.has(focus.type);
  const editable = focus.closest('[contenteditable]');
  return editable !== null && editable.getAttribute('contenteditable') !== 'false';
}
