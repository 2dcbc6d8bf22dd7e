// The app serves the interface from a private scheme and host of its own;
// a station serves the same files over http. Which of the two loaded this
// page decides whether requests go through the native relay.

/** The private scheme of the app's embedded assets, without the colon. */
export const APP_SCHEME = 'tarnwell';

/** The private host of the app's embedded assets. */
export const APP_HOST = 'studio.invalid';

/**
 * Whether this page runs inside the studio app. It reads the location each
 * time rather than remembering the answer, so it can never disagree with the
 * page it is asked about.
 */
export function inApp(): boolean {
  return location.protocol === `${APP_SCHEME}:` || location.hostname === APP_HOST;
}
