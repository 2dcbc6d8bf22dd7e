import { check } from '../access.ts';
import { endShow, playoutMode, restartPlayout } from '../air.ts';
import { json, noContent } from '../http.ts';
import { disconnect, go, hold, letBackIn, notYet, offAir } from '../post.ts';
import { change, snapshotFor, type Route } from './route.ts';

// Who holds the air: automation or the desk, a restart of playout, the end of
// the show, and the handover to a host in their own studio.
export const airRoutes: Route[] = [
  {
    method: 'POST',
    path: /^\/api\/v1\/playout\/mode$/,
    need: 'signed-in',
    handler: change({ permit: (p) => check(p, 'desk'), live: true, apply: ({ world }, b) => playoutMode(world.studio, b) }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/playout\/restart$/,
    need: 'desk',
    handler: change({ live: true, apply: ({ world }) => restartPlayout(world.studio), answer: (_ctx, words) => json(words) }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/show\/end$/,
    need: 'desk',
    handler: change({
      live: true,
      apply: ({ world }) => endShow(world.studio),
      answer: (ctx, figures) => json({ view: snapshotFor(ctx), ...figures }),
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sources\/([^/]+)\/(go|not-yet|off-air|disconnect)$/,
    need: 'desk',
    handler: change({
      body: false,
      live: true,
      apply: ({ world, params }) => {
        const key = decodeURIComponent(params[0] ?? '');
        const studio = world.studio;
        if (params[1] === 'go') return go(studio, key);
        if (params[1] === 'not-yet') return notYet(studio, key);
        if (params[1] === 'off-air') return offAir(studio, key);
        return disconnect(studio, key);
      },
      answer: (_ctx, done) => (done === null ? noContent : json(done)),
    }),
  },
  {
    method: 'DELETE',
    path: /^\/api\/v1\/sources\/([^/]+)\/disconnect$/,
    need: 'show-keys',
    handler: change({
      body: false,
      apply: ({ world, params }) => {
        letBackIn(world.studio, decodeURIComponent(params[0] ?? ''));
        return null;
      },
      answer: () => noContent,
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/air\/post\/hold$/,
    need: 'hold',
    handler: change({
      body: false,
      apply: ({ world, principal }) => hold(world.studio, principal.kind === 'station' ? 'station key' : principal.account.username),
      answer: () => noContent,
    }),
  },
  {
    method: 'DELETE',
    path: /^\/api\/v1\/air\/post\/hold$/,
    need: 'hold',
    handler: change({ body: false, apply: ({ world }) => hold(world.studio, null), answer: () => noContent }),
  },
];
