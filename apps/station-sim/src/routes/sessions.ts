import { isRefusal, json, noContent, refuse } from '../http.ts';
import { withBody, type Route } from './route.ts';

// Signing in with a password or an e-mailed code, and the session record:
// reading it, ending it, its mode, and a change of password.
export const sessionRoutes: Route[] = [
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions$/,
    need: 'open',
    handler: withBody(({ world }, b) => {
      const session = world.accounts.signIn(b.username, b.password);
      return isRefusal(session) ? session : json(world.accounts.signedIn(session), 201);
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions\/code$/,
    need: 'open',
    handler: withBody(({ world }, b) => {
      const refused = world.accounts.askCode(b.username, b.email);
      return refused ?? json({ words: 'If that username and address belong to an account here, a code is on its way.' }, 202);
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions\/code\/finish$/,
    need: 'open',
    handler: withBody(({ world }, b) => {
      const session = world.accounts.finishCode(b.username, b.email, b.code);
      return isRefusal(session) ? session : json(world.accounts.signedIn(session), 201);
    }),
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/sessions\/me$/,
    need: 'signed-in',
    handler: ({ world, principal }) => json(world.accounts.record(principal)),
  },
  {
    method: 'DELETE',
    path: /^\/api\/v1\/sessions\/me$/,
    need: 'signed-in',
    handler: ({ world, principal }) => {
      if (principal.kind !== 'staff') return refuse(409, 'The station key is not a sign-in, so there is nothing to end.');
      world.accounts.end(principal.session);
      world.hub.push();
      return noContent;
    },
  },
  {
    method: 'PUT',
    path: /^\/api\/v1\/sessions\/me\/mode$/,
    need: 'signed-in',
    handler: withBody(({ world, principal }, b) => {
      if (principal.kind !== 'staff') return refuse(409, 'The station key has no Live or Preparing mode: it is always live.');
      if (typeof b.preparing !== 'boolean') return refuse(400, '“preparing” must be true or false.', 'preparing');
      principal.session.preparing = b.preparing;
      return json(world.accounts.record(principal));
    }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions\/me\/password$/,
    need: 'signed-in',
    handler: withBody(({ world, principal }, b) => {
      const refused = world.accounts.changePassword(principal, b.current, b.new);
      if (refused) return refused;
      world.hub.push();
      return noContent;
    }),
  },
];
