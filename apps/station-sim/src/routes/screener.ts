import { checkScreenerOp } from '../access.ts';
import { standAsideMs } from '../life.ts';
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
      apply: ({ world }, b) => {
        const refused = screenerCommand(world.studio, b);
        // Someone is working the queue from a window: the demo's own
        // screener stands aside for a while.
        if (refused === null) world.studio.state.life.screener_aside_until_ms = world.studio.now() + standAsideMs;
        return refused;
      },
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/chat\/modes$/,
    need: 'chat-modes',
    handler: change({ apply: ({ world }, b) => chatModesCommand(world.studio, b) }),
  },
];
