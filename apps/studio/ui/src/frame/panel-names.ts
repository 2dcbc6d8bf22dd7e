// What each named panel is, in a few words, for the labels the `panel` and
// `audit` parameters of the page's address lay over the interface.

const DESCRIPTIONS: Record<string, string> = {
  'desk.clock': 'The studio clock',
  'desk.rundown': 'What comes up next in the show',
  'desk.playout': 'The link from the desk to playout',
  'desk.stage': 'The strips of the room',
  'desk.lamp': 'Whether listeners hear the desk',
  'desk.air': 'Who holds the air',
  'desk.end-show': 'Ending the show',
  'desk.delay': 'The profanity delay and Dump',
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
  'screener.status': 'The screener’s seat and lines',
  'screener.queue': 'Callers in the queue',
  'screener.screening': 'The caller being screened',
  'screener.needs': 'What needs a moderator',
  'screener.studio': 'Messages between screener and studio',
  'screener.statement': 'The statement of reasons',
  'screener.attachment': 'An attachment under review',
  'screener.room': 'The listener chat',
  'screener.toast': 'The window’s note on the Screener tab',
  'carts.wall': 'The cart pads',
  'carts.sounding': 'Carts sounding now',
  'calendar.week': 'The week’s schedule',
  'studio.frame': 'The top bar of the window',
  'studio.step': 'The show’s step',
  'studio.step.menu': 'Changing the show’s step',
  'studio.step.banner': 'Showing everything for now',
  'studio.prepare': 'This window’s Live or Preparing mode',
  'studio.prepare.menu': 'Changing this window’s mode',
  'studio.prepare.banner': 'This window is preparing',
  'studio.account': 'Who this window runs as',
  'studio.session-ended': 'The sign-in has ended',
  'studio.station': 'The station this window is on',
  'studio.stations': 'The stations on this computer',
  'studio.stations.leave': 'Leaving this station',
  'studio.show-setup': 'Setting up a show',
  'setup.sign-in': 'Signing in to a station',
  'setup.stations': 'Choosing a station',
  'settings.updates': 'Updates of the studio app',
  'settings.zone': 'The station’s time zone',
};

export function panelDescription(name: string): string {
  const tile = /^desk\.tile\.(\d)$/.exec(name);
  if (tile) return `Strip ${tile[1]} of the desk`;
  const bank = /^carts\.bank\.(\d)$/.exec(name);
  if (bank) return `Cart bank ${bank[1]}`;
  return DESCRIPTIONS[name] ?? '';
}

/** Which panels to label: every one, or the names the parameter lists. */
export function wantedPanels(parameter: string | null, audit: boolean): (name: string) => boolean {
  if (audit || parameter === 'all') return () => true;
  const names = new Set((parameter ?? '').split(',').map((name) => name.trim()).filter((name) => name !== ''));
  return (name) => names.has(name);
}
