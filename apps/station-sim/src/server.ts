import type { IncomingMessage, RequestListener, ServerResponse } from 'node:http';
import { check, checkDeskOp, checkLive, checkScreenerOp, mayChangeStep, roleOf, type Need } from './access.ts';
import { sentences as accountSentences, type Principal } from './accounts.ts';
import { endShow, playoutMode, restartPlayout } from './air.ts';
import { cartCommand } from './carts.ts';
import { controlPrefix, handleControl } from './control.ts';
import { deskCommand, endPass } from './desk.ts';
import { isRefusal, json, noContent, readJsonObject, refuse, sendJson, sendReply, type Refusal, type Reply } from './http.ts';
import { errorPage } from './misbehave.ts';
import { invite } from './invites.ts';
import { handleJoin, joinPath } from './join-page.ts';
import { disconnect, go, hold, letBackIn, notYet, offAir } from './post.ts';
import { chatModesCommand, screenerCommand } from './screener.ts';
import { serveStatic } from './static.ts';
import { readPicture, setStill, stillRecord, thumbs } from './video.ts';
import type { World } from './world.ts';

interface Context {
  req: IncomingMessage;
  res: ServerResponse;
  url: URL;
  params: string[];
  world: World;
  principal: Principal;
  credential: string | null;
  body: () => Promise<Record<string, unknown> | Refusal>;
}

type Answer = Reply | Refusal | 'streaming';

interface Route {
  method: string;
  path: RegExp;
  // Who may call it. The "open" routes are /health and the sign-in requests,
  // which carry the placeholder credential "sign-in" rather than a key.
  need: Need | 'open';
  handler: (ctx: Context) => Answer | Promise<Answer>;
}

// Runs a studio command: reads its body, checks who may send it and that the
// window is live, applies it, and answers with the snapshot it produced.
function command(
  permit: (principal: Principal, body: Record<string, unknown>) => Refusal | null,
  apply: (world: World, body: Record<string, unknown>, principal: Principal) => Refusal | null,
): Route['handler'] {
  return async (ctx) => {
    const body = await ctx.body();
    if (isRefusal(body)) return body;
    const refused = permit(ctx.principal, body) ?? checkLive(ctx.principal) ?? apply(ctx.world, body, ctx.principal);
    if (refused) return refused;
    ctx.world.studio.changed();
    return json(ctx.world.snapshot(ctx.principal));
  };
}

const routes: Route[] = [
  {
    method: 'GET',
    path: /^\/health$/,
    need: 'open',
    handler: ({ world }) => json({ version: world.options.version, station: world.studio.state.station }),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions$/,
    need: 'open',
    handler: async ({ world, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const session = world.accounts.signIn(b.username, b.password);
      return isRefusal(session) ? session : json(world.accounts.signedIn(session), 201);
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions\/code$/,
    need: 'open',
    handler: async ({ world, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const refused = world.accounts.askCode(b.username, b.email);
      return refused ?? json({ words: 'If that username and address belong to an account here, a code is on its way.' }, 202);
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions\/code\/finish$/,
    need: 'open',
    handler: async ({ world, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const session = world.accounts.finishCode(b.username, b.email, b.code);
      return isRefusal(session) ? session : json(world.accounts.signedIn(session), 201);
    },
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
    handler: async ({ world, principal, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      if (principal.kind !== 'staff') return refuse(409, 'The station key has no Live or Preparing mode: it is always live.');
      if (typeof b.preparing !== 'boolean') return refuse(400, '“preparing” must be true or false.', 'preparing');
      principal.session.preparing = b.preparing;
      return json(world.accounts.record(principal));
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sessions\/me\/password$/,
    need: 'signed-in',
    handler: async ({ world, principal, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const refused = world.accounts.changePassword(principal, b.current, b.new);
      if (refused) return refused;
      world.hub.push();
      return noContent;
    },
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/studio$/,
    need: 'signed-in',
    handler: ({ world, principal }) => {
      world.studio.advance();
      return json(world.snapshot(principal));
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
  {
    method: 'POST',
    path: /^\/api\/v1\/desk\/commands$/,
    need: 'signed-in',
    handler: command((p, b) => checkDeskOp(p, b.op), (w, b, p) => deskCommand(w.studio, b, roleOf(p))),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/passes\/end$/,
    need: 'signed-in',
    handler: command((p) => check(p, 'desk'), (w, b) => endPass(w.studio, b)),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/screener\/commands$/,
    need: 'signed-in',
    handler: command((p, b) => checkScreenerOp(p, b.op), (w, b) => screenerCommand(w.studio, b)),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/carts\/commands$/,
    need: 'signed-in',
    handler: command((p) => check(p, 'carts'), (w, b) => cartCommand(w.studio, w.library, b)),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/chat\/modes$/,
    need: 'chat-modes',
    handler: async ({ world, principal, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const refused = chatModesCommand(world.studio, b);
      if (refused) return refused;
      world.studio.changed();
      return json(world.snapshot(principal));
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/playout\/mode$/,
    need: 'signed-in',
    handler: command((p) => check(p, 'desk'), (w, b) => playoutMode(w.studio, b)),
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/playout\/restart$/,
    need: 'desk',
    handler: async ({ world, principal, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const refused = checkLive(principal);
      if (refused) return refused;
      const words = restartPlayout(world.studio);
      if (isRefusal(words)) return words;
      world.studio.changed();
      return json(words);
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/show\/end$/,
    need: 'desk',
    handler: async ({ world, principal, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const refused = checkLive(principal);
      if (refused) return refused;
      const figures = endShow(world.studio);
      world.studio.changed();
      return json({ view: world.snapshot(principal), ...figures });
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/invites$/,
    need: 'signed-in',
    handler: async ({ world, principal, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const made = invite(world.studio, principal, b);
      return isRefusal(made) ? made : json(made, 201);
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/sources\/([^/]+)\/(go|not-yet|off-air|disconnect)$/,
    need: 'desk',
    handler: ({ world, principal, params }) => {
      const refused = checkLive(principal);
      if (refused) return refused;
      const key = decodeURIComponent(params[0] ?? '');
      const studio = world.studio;
      const done =
        params[1] === 'go' ? go(studio, key) : params[1] === 'not-yet' ? notYet(studio, key) : params[1] === 'off-air' ? offAir(studio, key) : disconnect(studio, key);
      if (isRefusal(done)) return done;
      studio.changed();
      return done === null ? noContent : json(done);
    },
  },
  {
    method: 'DELETE',
    path: /^\/api\/v1\/sources\/([^/]+)\/disconnect$/,
    need: 'show-keys',
    handler: ({ world, params }) => {
      letBackIn(world.studio, decodeURIComponent(params[0] ?? ''));
      world.studio.changed();
      return noContent;
    },
  },
  {
    method: 'POST',
    path: /^\/api\/v1\/air\/post\/hold$/,
    need: 'hold',
    handler: ({ world, principal }) => {
      const refused = hold(world.studio, principal.kind === 'station' ? 'station key' : principal.account.username);
      if (refused) return refused;
      world.studio.changed();
      return noContent;
    },
  },
  {
    method: 'DELETE',
    path: /^\/api\/v1\/air\/post\/hold$/,
    need: 'hold',
    handler: ({ world }) => {
      const refused = hold(world.studio, null);
      if (refused) return refused;
      world.studio.changed();
      return noContent;
    },
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/video\/thumbs$/,
    need: 'signed-in',
    handler: ({ world }) => {
      const answer = thumbs(world.studio);
      return isRefusal(answer) ? answer : json(answer);
    },
  },
  {
    method: 'GET',
    path: /^\/api\/v1\/video\/still$/,
    need: 'signed-in',
    handler: ({ world }) => json(stillRecord(world.studio.state.still)),
  },
  {
    method: 'PUT',
    path: /^\/api\/v1\/video\/still$/,
    need: 'desk',
    handler: async ({ world, req }) => {
      const bytes = await readPicture(req);
      if (isRefusal(bytes)) return bytes;
      const answer = setStill(world.studio, bytes);
      if (isRefusal(answer)) return answer;
      world.studio.changed();
      return json(answer);
    },
  },
  {
    method: 'DELETE',
    path: /^\/api\/v1\/video\/still$/,
    need: 'desk',
    handler: ({ world }) => {
      world.studio.state.still = null;
      world.studio.changed();
      return noContent;
    },
  },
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
    handler: async ({ world, principal, params, body }) => {
      const b = await body();
      if (isRefusal(b)) return b;
      const show = world.schedule.find(params[0] ?? '');
      if (!show) return refuse(404, 'There is no show with that address here.');
      if (!mayChangeStep(principal, show)) {
        return refuse(403, `Only ${show.presenter ?? 'the show’s presenter'}, a producer or an admin can change ${show.name}’s step.`);
      }
      const changed = world.schedule.setStep(show.slug, b.step);
      if (isRefusal(changed)) return changed;
      world.studio.changed();
      const view = world.snapshot(principal);
      return json({ station: view.step });
    },
  },
];

// Loopback pages (a development server of the interface, a test page) may call
// the station from another port; anything else gets no cross-origin rights.
function allowedOrigin(origin: string | undefined): string | null {
  if (!origin) return null;
  try {
    const u = new URL(origin);
    return u.protocol === 'http:' && (u.hostname === '127.0.0.1' || u.hostname === 'localhost' || u.hostname === '[::1]') ? origin : null;
  } catch {
    return null;
  }
}

// The bearer credential of a request. The event stream also takes it from a
// `token` query, for a page that opens the stream with EventSource, which
// cannot set headers.
function credentialOf(req: IncomingMessage, url: URL): string | null {
  const header = req.headers.authorization;
  if (typeof header === 'string') {
    const m = /^Bearer\s+(.+)$/i.exec(header.trim());
    if (m?.[1]) return m[1].trim();
  }
  if (url.pathname === '/api/v1/studio/events') return url.searchParams.get('token');
  return null;
}

function sleep(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

async function handleApi(req: IncomingMessage, res: ServerResponse, url: URL, world: World): Promise<void> {
  const method = (req.method ?? 'GET').toUpperCase();
  const path = url.pathname;
  const credential = credentialOf(req, url);
  const mis = world.misbehave;

  const slow = mis.slowFor(path);
  if (slow > 0) await sleep(slow);

  if (path.startsWith('/api/') && mis.loginRedirect(credential)) {
    res.writeHead(302, { Location: `/login?next=${encodeURIComponent(path)}`, 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><p>Sign in to continue.</p>\n');
    return;
  }

  let read: Promise<Record<string, unknown> | Refusal> | null = null;
  const body = (): Promise<Record<string, unknown> | Refusal> => (read ??= readJsonObject(req));
  // A refusal that is only for one command reads the body to see its op.
  const op = mis.readsOp(method, path) ? ((b) => (isRefusal(b) ? null : b.op))(await body()) : null;
  const rule = mis.take(method, path, op);
  if (rule) {
    if (rule.kind === 'html') {
      res.writeHead(rule.status, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(errorPage);
      return;
    }
    sendReply(res, refuse(rule.status, rule.error, rule.field ?? undefined));
    return;
  }

  const matching = routes.filter((r) => r.path.test(path));
  if (matching.length === 0) {
    sendJson(res, 404, { error: `This station has nothing at ${path}.` });
    return;
  }
  const route = matching.find((r) => r.method === method);
  if (!route) {
    const allow = matching.map((r) => r.method).join(', ');
    sendJson(res, 405, { error: `${path} takes ${allow} only.` }, { Allow: allow });
    return;
  }

  let principal: Principal = { kind: 'station' };
  if (route.need !== 'open') {
    const who = world.accounts.resolve(credential);
    if (who === 'none') return sendReply(res, refuse(401, accountSentences.noCredential));
    if (who === 'ended') return sendReply(res, refuse(401, accountSentences.ended));
    principal = who;
    const refused = check(principal, route.need);
    if (refused) return sendReply(res, refused);
  }

  const ctx: Context = {
    req,
    res,
    url,
    params: route.path.exec(path)?.slice(1) ?? [],
    world,
    principal,
    credential,
    body,
  };
  const answer = await route.handler(ctx);
  if (answer === 'streaming') return;
  sendReply(res, answer);
}

// The station's one request handler: the test-only endpoints, the API and
// /health, and the built interface for every other path.
export function createHandler(world: World, uiDir: string): RequestListener {
  return (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const origin = allowedOrigin(req.headers.origin);
    if (origin) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Vary', 'Origin');
      res.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type, X-Tarnwell-Actor');
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE');
    }
    if (req.method === 'OPTIONS') {
      res.writeHead(204);
      res.end();
      return;
    }
    const path = url.pathname;
    let work: Promise<void>;
    if (path.startsWith(controlPrefix)) {
      work = handleControl(req, res, world, path);
    } else if (path === '/health' || path.startsWith('/api/')) {
      work = handleApi(req, res, url, world);
    } else if (joinPath(path)) {
      work = handleJoin(req, res, world, path);
    } else {
      work = serveStatic(req, res, uiDir, path);
    }
    work.catch((err: unknown) => {
      // A fault of the simulated station itself: answer it as a station would
      // rather than leaving the request hanging.
      if (!res.headersSent) sendJson(res, 500, { error: `The simulated station failed: ${String(err)}` });
      else res.destroy();
    });
  };
}
