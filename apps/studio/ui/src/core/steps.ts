// The four steps a show runs at, in order. A step shows the parts of the
// studio the show uses and switches the rest off.

export const STEPS = ['solo', 'guests', 'callers', 'full'] as const;

export type Step = (typeof STEPS)[number];

const LABELS: Record<Step, string> = { solo: 'Solo', guests: 'Guests', callers: 'Callers', full: 'Full' };

const DESCRIPTIONS: Record<Step, string> = {
  solo: 'Just you',
  guests: 'You and guests you invite by link',
  callers: 'Guests, and listeners who call in',
  full: 'A screener on the phones, the picture, the next DJ',
};

/** Any word other than the four steps counts as Full. */
export function stepOf(word: unknown): Step {
  return STEPS.includes(word as Step) ? (word as Step) : 'full';
}

export function stepLabel(step: Step): string {
  return LABELS[step];
}

/** The words on a control the step switches off, drawn only because the window shows everything. */
export function offAt(step: Step): string {
  return `off at ${stepLabel(step)}`;
}

export function stepDescription(step: Step): string {
  return DESCRIPTIONS[step];
}

/** The step's place, 1 (Solo) to 4 (Full). */
export function stepPlace(step: Step): number {
  return STEPS.indexOf(step) + 1;
}
