import { json } from '../http.ts';
import type { Route } from './route.ts';

// The station itself: its version, its setup and its time zone.
export const stationRoutes: Route[] = [
  {
    method: 'GET',
    path: /^\/health$/,
    need: 'open',
    handler: ({ world }) => json({ version: world.options.version, station: world.studio.state.station }),
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/setup$/,
    need: 'admin',
    handler: ({ world }) => json({ status: world.setupMissing.length > 0 ? 'pending' : 'done', missing: world.setupMissing }),
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/playout\/zone$/,
    need: 'signed-in',
    handler: ({ world }) => json({ zone: world.zone, set: world.zoneSet }),
  },
];
