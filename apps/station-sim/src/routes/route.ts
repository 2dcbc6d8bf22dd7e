import type { IncomingMessage, ServerResponse } from 'node:http';
import { checkLive, type Need } from '../access.ts';
import type { Principal } from '../accounts.ts';
import { isRefusal, json, type Refusal, type Reply } from '../http.ts';
import type { World } from '../world.ts';

// What a route's handler is given: the request, who sent it, the world it
// acts on, and the path's parts its pattern captured. The body is read only
// when the handler asks for it, and then once.
export interface Context {
  req: IncomingMessage;
  res: ServerResponse;
  url: URL;
  params: string[];
  world: World;
  principal: Principal;
  credential: string | null;
  body: () => Promise<Record<string, unknown> | Refusal>;
}

// A handler answers with a reply or a refusal, or "streaming" when it has
// taken the response over for the event stream.
export type Answer = Reply | Refusal | 'streaming';

export interface Route {
  method: string;
  path: RegExp;
  // Who may call it. The "open" routes are /health and the sign-in requests,
  // which carry the placeholder credential "sign-in" rather than a key.
  need: Need | 'open';
  handler: (ctx: Context) => Answer | Promise<Answer>;
}

type Body = Record<string, unknown>;

// Reads the request's JSON body before the handler runs; a body that is not
// a JSON object is refused there.
export function withBody(handle: (ctx: Context, body: Body) => Answer | Promise<Answer>): Route['handler'] {
  return async (ctx) => {
    const body = await ctx.body();
    return isRefusal(body) ? body : handle(ctx, body);
  };
}

// The snapshot as the session that asked sees it.
export function snapshotFor(ctx: Context): Record<string, unknown> {
  return ctx.world.snapshot(ctx.principal);
}

// A request that changes the studio, as its steps.
export interface Change<T> {
  // Whether it carries a JSON body to read first; true unless said.
  body?: boolean;
  // Who may send it, seeing the body: a refusal, or null to let it through.
  permit?: (principal: Principal, body: Body) => Refusal | null;
  // Whether it changes what is on air, which a preparing window may not.
  live?: boolean;
  // Carries the change out, or refuses it having changed nothing.
  apply: (ctx: Context, body: Body) => T | Refusal | Promise<T | Refusal>;
  // The answer once it is done: the snapshot it produced, unless said.
  answer?: (ctx: Context, done: T) => Reply;
}

// Every change of the studio takes the same steps: the body, the refusals,
// the change, every open stream told, and the answer.
export function change<T>(steps: Change<T>): Route['handler'] {
  const run = async (ctx: Context, body: Body): Promise<Answer> => {
    const refused = steps.permit?.(ctx.principal, body) ?? (steps.live ? checkLive(ctx.principal) : null);
    if (refused) return refused;
    const done = await steps.apply(ctx, body);
    if (isRefusal(done)) return done;
    ctx.world.studio.changed();
    return steps.answer ? steps.answer(ctx, done) : json(snapshotFor(ctx));
  };
  return steps.body === false ? (ctx) => run(ctx, {}) : withBody(run);
}
