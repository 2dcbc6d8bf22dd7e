import { mayChangeStep } from '../access.ts';
import { isRefusal, json, refuse } from '../http.ts';
import { change, snapshotFor, type Route } from './route.ts';

// The station's shows, and the step each runs at.
export const showRoutes: Route[] = [
  {
    method: 'GET',
    path: /^\/api\/v1\/shows$/,
    need: 'signed-in',
    handler: ({ world }) => json({ shows: world.schedule.shows.map((s) => world.schedule.record(s, world.clock.now())) }),
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/shows\/([A-Za-z0-9-]{1,60})$/,
    need: 'signed-in',
    handler: ({ world, params }) => {
      const show = world.schedule.find(params[0] ?? '');
      if (!show) return refuse(404, 'There is no show with that address here.');
      return json({
        show: world.schedule.record(show, world.clock.now()),
        series: [{ number: 1, title: '', first: show.starts_on, last: null, episodes: null, hosts: null }],
        resolved: { hosts: show.hosts },
      });
    },
  },
  {
    method: 'PUT',
    path: /^\/api\/v1\/shows\/([A-Za-z0-9-]{1,60})\/step$/,
    need: 'signed-in',
    handler: change({
      apply: ({ world, principal, params }, b) => {
        const show = world.schedule.find(params[0] ?? '');
        if (!show) return refuse(404, 'There is no show with that address here.');
        if (!mayChangeStep(principal, show)) {
          return refuse(403, `Only ${show.presenter ?? 'the show’s presenter'}, a producer or an admin can change ${show.name}’s step.`);
        }
        const changed = world.schedule.setStep(show.slug, b.step);
        return isRefusal(changed) ? changed : null;
      },
      answer: (ctx) => json({ station: snapshotFor(ctx).step }),
    }),
  },
];
