import { check, checkDeskOp, roleOf } from '../access.ts';
import { deskCommand, endPass } from '../desk.ts';
import { isRefusal, json } from '../http.ts';
import { invite } from '../invites.ts';
import { change, withBody, type Route } from './route.ts';

// The desk's commands, and the passes and invitations of the people on it.
export const deskRoutes: Route[] = [
  {
    method: 'POST',
    path: /^\/api\/v1\/desk\/commands$/,
    need: 'signed-in',
    handler: change({
      permit: (p, b) => checkDeskOp(p, b.op),
      live: true,
      apply: ({ world, principal }, b) => deskCommand(world.studio, b, roleOf(principal)),
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/passes\/end$/,
    need: 'signed-in',
    handler: change({ permit: (p) => check(p, 'desk'), live: true, apply: ({ world }, b) => endPass(world.studio, b) }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/invites$/,
    need: 'signed-in',
    handler: withBody(({ world, principal }, b) => {
      const made = invite(world.studio, principal, b);
      return isRefusal(made) ? made : json(made, 201);
    }),
  },
];
