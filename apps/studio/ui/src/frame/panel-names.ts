// What each named panel is, in a few words, for the labels the `panel` and
// `audit` parameters of the page's address lay over the interface. The
// surfaces name their own panels in the table of surfaces; these are the
// frame's, and those the station screens lay over it.

import { SURFACES } from './surfaces';

const FRAME_PANELS: Readonly<Record<string, string>> = {
  'studio.frame': 'The top bar of the window',
  'studio.step': 'The show’s step',
  'studio.step.menu': 'Changing the show’s step',
  'studio.step.banner': 'Showing everything for now',
  'studio.prepare': 'This window’s Live or Preparing mode',
  'studio.prepare.menu': 'Changing this window’s mode',
  'studio.prepare.banner': 'This window is preparing',
  'studio.account': 'Who this window runs as',
  'studio.session-ended': 'The sign-in has ended',
  'studio.not-signed-in': 'A browser tab the station refused',
  'studio.station': 'The station this window is on',
  'studio.stations': 'The stations on this computer',
  'studio.stations.leave': 'Leaving this station',
  'studio.show-setup': 'Setting up a show',
  'setup.sign-in': 'Signing in to a station',
  'setup.stations': 'Choosing a station',
};

const DESCRIPTIONS: Readonly<Record<string, string>> = Object.assign(
  {},
  FRAME_PANELS,
  ...Object.values(SURFACES).map((surface) => surface.panels),
);

export function panelDescription(name: string): string {
  return DESCRIPTIONS[name] ?? '';
}

/** Which panels to label: every one, or the names the parameter lists. */
export function wantedPanels(parameter: string | null, audit: boolean): (name: string) => boolean {
  if (audit || parameter === 'all') return () => true;
  const names = new Set((parameter ?? '').split(',').map((name) => name.trim()).filter((name) => name !== ''));
  return (name) => names.has(name);
}
