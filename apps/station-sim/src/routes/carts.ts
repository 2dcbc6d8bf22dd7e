import { check } from '../access.ts';
import { cartCommand } from '../carts.ts';
import { json, refuse } from '../http.ts';
import { change, type Route } from './route.ts';

// The cart catalogue and the commands that sound and stop carts.
export const cartRoutes: Route[] = [
  {
    method: 'GET',
    path: /^\/api\/v1\/carts$/,
    need: 'signed-in',
    handler: ({ world, url }) => {
      const show = url.searchParams.get('show');
      if (show !== null && show !== '' && !world.schedule.find(show)) return refuse(404, 'There is no show with that address here.', 'show');
      return json(world.library.catalogue(show || null, world.studio.state.carts_version));
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/carts\/commands$/,
    need: 'signed-in',
    handler: change({ permit: (p) => check(p, 'carts'), live: true, apply: ({ world }, b) => cartCommand(world.studio, world.library, b) }),
  },
];
