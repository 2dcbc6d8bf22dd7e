// What kind of person or feed a strip holds, as its label and glyph say it.

import type { Step } from '../core/steps';
import type { DeskSource } from './desk-view';
import { PLAYOUT_ENGINE } from './playout-panel';

export interface StripRole {
  label: string;
  glyph: string;
}

const ROLES: Readonly<Record<string, StripRole>> = {
  presenter: { label: 'Presenter', glyph: 'g-mic' },
  dj: { label: 'Remote DJ', glyph: 'g-disc' },
  guest: { label: 'Guest', glyph: 'g-browser' },
  caller: { label: 'Caller', glyph: 'g-phone' },
  source: { label: 'Own studio', glyph: 'g-disc' },
};

export const PLAYOUT_ROLE: StripRole = { label: PLAYOUT_ENGINE, glyph: 'g-playout' };

/**
 * A strip's role. At Callers the presenter takes calls straight from the
 * queue; above it the screener sends them, and the label says whether the
 * presenter has taken the call yet.
 */
export function stripRole(source: DeskSource, inForce: Step): StripRole {
  if (source.role === 'caller') {
    if (inForce === 'callers') return { label: 'Caller · you took the call', glyph: 'g-phone' };
    const taken = source.caller?.taken === true;
    return { label: `Caller · ${taken ? 'from the screener' : 'sent by the screener'}`, glyph: 'g-phone' };
  }
  return ROLES[source.role] ?? { label: source.role, glyph: 'g-mic' };
}
