// The demo station for the browser tests, on a free port and serving the
// built interface, with its clock held at a weekday morning when the morning
// show is on air at the Full step, so that every run sees the same studio.

import { startStation, type SimStation } from '../support/station';

const MORNING_SHOW = '2026-03-04T10:00:00Z';

export type { SimStation };

/** The morning station, on a free port or on the one given. */
export function startMorningStation(port = 0): Promise<SimStation> {
  return startStation(['--seed', 'demo', '--clock', MORNING_SHOW, '--port', String(port)]);
}

/** Signs a member of staff in with the demo password and answers the token. */
export async function signIn(station: SimStation, username: string): Promise<string> {
  const answer = await fetch(`${station.url}/api/v1/sessions`, {
    method: 'POST',
    headers: { Authorization: 'Bearer sign-in', 'Content-Type': 'application/json' },
    body: JSON.stringify({ password: `${username}-demo-password`, username }),
  });
  const { token } = (await answer.json()) as { token: string };
  return token;
}

/** The bodies posted to one path since the station was last reset, in order, as its journal kept them. */
export async function postedTo(station: SimStation, path: string): Promise<Record<string, unknown>[]> {
  const { requests } = (await station.sim(`/_sim/requests?path=${path}`)) as {
    requests: { method: string; body: Record<string, unknown> }[];
  };
  return requests.filter((request) => request.method === 'POST').map((request) => request.body);
}
