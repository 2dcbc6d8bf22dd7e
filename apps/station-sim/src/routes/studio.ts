import { json } from '../http.ts';
import { snapshotFor, type Route } from './route.ts';

// The studio snapshot, once or as the event stream.
export const studioRoutes: Route[] = [
  {
    method: 'GET',
    path: /^\/api\/v1\/studio$/,
    need: 'signed-in',
    handler: (ctx) => {
      ctx.world.studio.advance();
      return json(snapshotFor(ctx));
    },
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/studio\/events$/,
    need: 'signed-in',
    handler: ({ world, principal, credential, res }) => {
      world.studio.advance();
      world.hub.attach(res, credential ?? '', principal);
      return 'streaming';
    },
  },
];
