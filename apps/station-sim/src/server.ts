import type { IncomingMessage, RequestListener, ServerResponse } from 'node:http';
import { check } from './access.ts';
import { sentences as accountSentences, type Principal } from './accounts.ts';
import { controlPrefix, handleControl } from './control.ts';
import { isRefusal, readJsonObject, refuse, sendJson, sendReply, type Refusal } from './http.ts';
import { errorPage } from './misbehave.ts';
import { handleJoin, joinPath } from './join-page.ts';
import { airRoutes } from './routes/air.ts';
import { cartRoutes } from './routes/carts.ts';
import { deskRoutes } from './routes/desk.ts';
import type { Context, Route } from './routes/route.ts';
import { screenerRoutes } from './routes/screener.ts';
import { sessionRoutes } from './routes/sessions.ts';
import { showRoutes } from './routes/shows.ts';
import { stationRoutes } from './routes/station.ts';
import { studioRoutes } from './routes/studio.ts';
import { videoRoutes } from './routes/video.ts';
import { serveStatic } from './static.ts';
import type { World } from './world.ts';

// Every route of the API and /health, by area. A path's methods sit together
// in one area, in the order a 405 answer lists them.
const routes: Route[] = [
  ...stationRoutes,
  ...sessionRoutes,
  ...studioRoutes,
  ...deskRoutes,
  ...airRoutes,
  ...screenerRoutes,
  ...cartRoutes,
  ...videoRoutes,
  ...showRoutes,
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

  let read: Promise<Record<string, unknown> | Refusal> | null = null;
  const body = (): Promise<Record<string, unknown> | Refusal> => (read ??= readJsonObject(req));
  const entry = path.startsWith('/api/') ? world.journal.open(method, url) : null;
  const answered = () => {
    if (entry) entry.status = res.headersSent ? res.statusCode : null;
  };
  res.on('finish', answered);
  res.on('close', answered);
  // Only JSON bodies are journalled: a picture's bytes stay for its handler.
  if (entry && method !== 'GET' && method !== 'HEAD' && /json/i.test(req.headers['content-type'] ?? '')) {
    const b = await body();
    entry.body = isRefusal(b) ? null : b;
  }

  const slow = mis.slowFor(path);
  if (slow > 0) await sleep(slow);

  if (path.startsWith('/api/') && mis.loginRedirect(credential)) {
    res.writeHead(302, { Location: `/login?next=${encodeURIComponent(path)}`, 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><p>Sign in to continue.</p>\n');
    return;
  }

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
  if (answer === 'streaming') {
    // A streamed answer has its status long before it finishes.
    answered();
    return;
  }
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
