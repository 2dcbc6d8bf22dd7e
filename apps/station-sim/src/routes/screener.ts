import { checkScreenerOp } from '../access.ts';
import { chatModesCommand, screenerCommand } from '../screener.ts';
import { change, type Route } from './route.ts';

// The screener's commands on the phone-in queue, and the chat's modes.
export const screenerRoutes: Route[] = [
  {
    method: 'POST',
    path: /^\/api\/v1\/screener\/commands$/,
    need: 'signed-in',
    handler: change({
      permit: (p, b) => checkScreenerOp(p, b.op),
      live: true,
      apply: ({ world }, b) => screenerCommand(world.studio, b),
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/chat\/modes$/,
    need: 'chat-modes',
    handler: change({ apply: ({ world }, b) => chatModesCommand(world.studio, b) }),
  },
];
