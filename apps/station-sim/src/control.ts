import type { IncomingMessage, ServerResponse } from 'node:http';
import { flag, isRefusal, json, noContent, optionalText, readJsonObject, refuse, sendReply, text, type Refusal, type Reply } from './http.ts';
import { applyDeskFacts } from './desk-facts.ts';
import { seedNames, type SeedName } from './seed.ts';
import { join, leave } from './room.ts';
import type { Person } from './studio.ts';
import type { World } from './world.ts';

// The test-only endpoints under /_sim/. They live outside /api/ and /health,
// which are the only paths the app's relay passes on, so nothing that goes
// through the app can reach them; and the station listens on loopback only.
export const controlPrefix = '/_sim/';

const roles: readonly Person['role'][] = ['presenter', 'dj', 'guest', 'source'];

// Facts of the studio that only the world outside the app changes: the desk
// going away, playout dropping, a listener calling in, someone joining.
function studioFact(world: World, body: Record<string, unknown>): Refusal | null {
  const studio = world.studio;
  const s = studio.state;
  const now = studio.now();
  switch (body.op) {
    case 'desk': {
      const reachable = flag(body, 'reachable');
      if (isRefusal(reachable)) return reachable;
      const error = optionalText(body, 'error');
      if (isRefusal(error)) return error;
      s.desk.reachable = reachable;
      s.desk.error = reachable ? null : error || 'the desk did not answer the control plane';
      return null;
    }
    case 'playout': {
      const connected = flag(body, 'connected');
      if (isRefusal(connected)) return connected;
      s.desk.playout = { connected, since_ms: now };
      s.playout_back_at_ms = null;
      return null;
    }
    case 'mode':
      if (body.mode !== 'auto' && body.mode !== 'live' && body.mode !== null) return refuse(400, 'mode is "auto", "live" or null.', 'mode');
      s.mode = body.mode;
      return null;
    case 'caller': {
      const name = text(body, 'name', 'The caller’s name');
      if (isRefusal(name)) return name;
      const topic = optionalText(body, 'topic');
      if (isRefusal(topic)) return topic;
      studio.callIn(now, name, topic, body.consent !== false);
      return null;
    }
    case 'caller_drop': {
      const identity = text(body, 'identity', 'Which caller');
      if (isRefusal(identity)) return identity;
      const caller = studio.caller(identity);
      if (!caller) return refuse(404, 'No caller has that identity.', 'identity');
      Object.assign(caller, { dropped_ms: now, present: false, linked: false, on_air: false, cue: false, slot: null });
      return null;
    }
    case 'join': {
      const identity = text(body, 'identity', 'The identity');
      if (isRefusal(identity)) return identity;
      const name = text(body, 'name', 'The name');
      if (isRefusal(name)) return name;
      const role = roles.find((r) => r === body.role);
      if (!role) return refuse(400, 'role is presenter, dj, guest or source.', 'role');
      const slot = body.slot;
      if (typeof slot !== 'number' || !Number.isInteger(slot) || slot < 1 || slot > 5) return refuse(400, 'slot is a strip from 1 to 5.', 'slot');
      s.people = s.people.filter((p) => p.identity !== identity);
      const joined = join(studio, { identity, name, role, slot, on_air: body.on_air === true, linked: body.linked !== false });
      return isRefusal(joined) ? joined : null;
    }
    case 'leave': {
      const identity = text(body, 'identity', 'The identity');
      if (isRefusal(identity)) return identity;
      const p = s.people.find((x) => x.identity === identity);
      if (!p) return refuse(404, 'Nobody in the room has that identity.', 'identity');
      leave(studio, p);
      return null;
    }
    case 'notice': {
      const title = text(body, 'title', 'The title');
      if (isRefusal(title)) return title;
      const message = optionalText(body, 'message');
      if (isRefusal(message)) return message;
      const tone = body.tone === 'good' || body.tone === 'warning' || body.tone === 'serious' ? body.tone : 'plain';
      studio.notice({
        surface: typeof body.surface === 'string' ? body.surface : 'desk',
        kind: typeof body.kind === 'string' ? body.kind : 'station',
        tone,
        title,
        message,
        ...(typeof body.subject === 'string' ? { subject: body.subject } : {}),
        ...(typeof body.change === 'string' ? { change: body.change } : {}),
      });
      return null;
    }
    case 'life': {
      const on = flag(body, 'on');
      if (isRefusal(on)) return on;
      s.life = { on, next_at_ms: now + 150_000, screener_at_ms: now + 20_000, screener_aside_until_ms: 0 };
      return null;
    }
    case 'audience':
      if (body.listeners === null) s.audience = { base: null, error: typeof body.error === 'string' ? body.error : null, mounts: s.audience?.mounts ?? ['/live'], edges: body.edges === true, moving: true };
      else if (typeof body.listeners === 'number' && body.listeners >= 0) s.audience = { base: Math.round(body.listeners), error: null, mounts: s.audience?.mounts ?? ['/live'], edges: body.edges === true, moving: true };
      else if (body.listeners === 'none') s.audience = null;
      else return refuse(400, 'listeners is a count, null (not counted yet) or "none" (too old to count).', 'listeners');
      return null;
    case 'carts_version':
      s.carts_version += 1;
      return null;
    default:
      return refuse(400, 'That studio fact is not one the simulated station knows.', 'op');
  }
}

function state(world: World): Record<string, unknown> {
  return {
    seed: world.seedName,
    clock: { now_ms: world.clock.now(), frozen: world.clock.frozen },
    streams: world.hub.open,
    misbehave: world.misbehave.settings,
    accounts: world.accounts.accounts.map((a) => ({ ...a })),
    sessions: world.accounts.sessions,
    studio: world.studio.dump(),
  };
}

export async function handleControl(req: IncomingMessage, res: ServerResponse, world: World, path: string): Promise<void> {
  const route = `${req.method ?? 'GET'} ${path}`;
  const body = req.method === 'POST' ? await readJsonObject(req) : {};
  if (isRefusal(body)) {
    sendReply(res, body);
    return;
  }
  let reply: Reply | Refusal;
  switch (route) {
    case 'GET /_sim/outbox':
      reply = json({ emails: world.accounts.outbox });
      break;
    case 'DELETE /_sim/outbox':
      world.accounts.outbox.length = 0;
      reply = noContent;
      break;
    case 'GET /_sim/requests':
      reply = json({ requests: world.journal.list(new URL(req.url ?? '/', 'http://127.0.0.1').searchParams.get('path')) });
      break;
    case 'DELETE /_sim/requests':
      world.journal.clear();
      reply = noContent;
      break;
    case 'GET /_sim/state':
      reply = json(state(world));
      break;
    case 'POST /_sim/tick': {
      const ms = body.ms ?? 1000;
      if (typeof ms !== 'number' || !Number.isFinite(ms) || ms < 0) {
        reply = refuse(400, 'ms is how many milliseconds to move the clock on.', 'ms');
        break;
      }
      world.clock.advance(ms);
      world.beat();
      reply = json({ now_ms: world.clock.now() });
      break;
    }
    case 'GET /_sim/misbehave':
      reply = json(world.misbehave.settings);
      break;
    case 'POST /_sim/misbehave': {
      const refused = world.misbehave.update(body);
      if (refused) {
        reply = refused;
        break;
      }
      // Dropping applies to the streams open now as well as to new ones.
      if (world.misbehave.settings.stream === 'drop') world.hub.dropAll();
      reply = json(world.misbehave.settings);
      break;
    }
    case 'DELETE /_sim/misbehave':
      world.misbehave.clear();
      reply = json(world.misbehave.settings);
      break;
    case 'POST /_sim/reset': {
      const name = body.seed ?? world.seedName;
      if (!seedNames.includes(name as SeedName)) {
        reply = refuse(400, 'seed is demo or empty.', 'seed');
        break;
      }
      world.reseed(name as SeedName);
      world.misbehave.clear();
      world.journal.clear();
      world.beat();
      reply = json(state(world));
      break;
    }
    case 'POST /_sim/desk': {
      world.studio.advance();
      const refused = applyDeskFacts(world, body);
      if (refused) {
        reply = refused;
        break;
      }
      world.studio.changed();
      reply = json(world.snapshot({ kind: 'station' }));
      break;
    }
    case 'POST /_sim/studio': {
      const refused = studioFact(world, body);
      if (refused) {
        reply = refused;
        break;
      }
      world.studio.changed();
      reply = json(world.snapshot({ kind: 'station' }));
      break;
    }
    default:
      reply = refuse(404, 'There is no such test endpoint.');
  }
  sendReply(res, reply);
}
