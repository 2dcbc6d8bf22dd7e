// The table of surfaces: every surface of the window once, with its tab's
// label and key hint, the component that draws it and the named panels it
// holds. A new tab is one row here and one folder of its own. The desk is
// what a window shows first, so it comes with the page; every other surface
// loads the first time it is shown.

import type { Component } from 'svelte';
import type { Tab } from '../core/navigation.svelte';
import Desk from '../desk/Desk.svelte';

type Loader = () => Promise<{ default: Component }>;

export interface Surface {
  label: string;
  /** The key hint beside the tab's label; Settings has none. */
  key: string | null;
  /** The component itself, or how to load it when it is first shown. */
  draw: { component: Component } | { load: Loader };
  /** The names of its panels, each with the few words the panel labels show. */
  panels: Readonly<Record<string, string>>;
}

/** Settings is shown in place of the current tab while it is open. */
export type SurfaceId = Tab | 'settings';

/** Names that differ only by their number, such as the strips of the desk. */
function numbered(prefix: string, count: number, words: (n: number) => string): Record<string, string> {
  return Object.fromEntries(Array.from({ length: count }, (_, i) => [`${prefix}.${i + 1}`, words(i + 1)]));
}

export const SURFACES: Readonly<Record<SurfaceId, Surface>> = {
  desk: {
    label: 'Desk',
    key: '⌃1',
    draw: { component: Desk },
    panels: {
      'desk.clock': 'The studio clock',
      'desk.rundown': 'What comes up next in the show',
      'desk.playout': 'The link from the desk to playout',
      'desk.stage': 'The strips of the room',
      'desk.lamp': 'Whether listeners hear the desk',
      'desk.air': 'Who holds the air',
      'desk.end-show': 'Ending the show',
      'desk.delay': 'The profanity delay and Dump',
      ...numbered('desk.tile', 6, (n) => `Strip ${n} of the desk`),
      'desk.step-note': 'Why a switched-off action did nothing',
      'desk.next': 'The next show’s DJ',
      'desk.waiting': 'People waiting to come on',
      'desk.invite': 'Inviting a guest by link',
      'desk.audience': 'How many listen, and how far behind',
      'desk.callers': 'Callers waiting at the Callers step',
      'desk.picture': 'The picture and the cameras',
      'desk.carts': 'A glance at the carts',
      'desk.chat': 'A glance at the chat',
      'desk.toast': 'The window’s note on the desk',
      'desk.status': 'The station’s status line',
    },
  },
  screener: {
    label: 'Screener',
    key: '⌃2',
    draw: { load: () => import('../screener/Screener.svelte') },
    panels: {
      'screener.status': 'The screener’s seat and lines',
      'screener.queue': 'Callers in the queue',
      'screener.screening': 'The caller being screened',
      'screener.needs': 'What needs a moderator',
      'screener.studio': 'Messages between screener and studio',
      'screener.statement': 'The statement of reasons',
      'screener.attachment': 'An attachment under review',
      'screener.room': 'The listener chat',
      'screener.toast': 'The window’s note on the Screener tab',
    },
  },
  carts: {
    label: 'Carts',
    key: '⌃3',
    draw: { load: () => import('../carts/Carts.svelte') },
    panels: {
      'carts.wall': 'The cart pads',
      ...numbered('carts.bank', 5, (n) => `Cart bank ${n}`),
      'carts.sounding': 'Carts sounding now',
    },
  },
  schedule: {
    label: 'Schedule',
    key: '⌃5',
    draw: { load: () => import('../schedule/Schedule.svelte') },
    panels: {
      'calendar.week': 'The week’s schedule',
    },
  },
  settings: {
    label: 'Settings',
    key: null,
    draw: { load: () => import('../settings/Settings.svelte') },
    panels: {
      'settings.updates': 'Updates of the studio app',
      'settings.zone': 'The station’s time zone',
    },
  },
};

/** The tabs of the top bar in the table's order: every surface but Settings. */
export const TABS: readonly Tab[] = (Object.keys(SURFACES) as SurfaceId[]).filter((id): id is Tab => id !== 'settings');
