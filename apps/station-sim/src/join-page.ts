import type { IncomingMessage, ServerResponse } from 'node:http';
import { isRefusal } from './http.ts';
import { invitationBySecret, joinPrefix } from './invites.ts';
import { join } from './room.ts';
import type { World } from './world.ts';

// The page an invitation link opens: the station's own page, outside the
// studio app, where the invited person presses Join the studio. The simulated
// station carries no audio; joining puts the person in the room as the
// invitation says.

export function joinPath(path: string): string | null {
  if (!path.startsWith(joinPrefix)) return null;
  const secret = path.slice(joinPrefix.length);
  return /^[A-Za-z0-9_-]+$/.test(secret) ? secret : null;
}

function escape(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function page(res: ServerResponse, status: number, title: string, body: string): void {
  const html = `<!doctype html>
<html lang="en-GB"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>${escape(title)}</title></head>
<body><main><h1>${escape(title)}</h1>
${body}
</main></body></html>
`;
  res.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': String(Buffer.byteLength(html)), 'Cache-Control': 'no-store' });
  res.end(html);
}

const arrival: Record<string, string> = {
  dj: 'You arrive off air; the presenter puts you on.',
  guest: 'You are on air the moment you join.',
  presenter: 'You are on air the moment you join.',
  screener: 'You join in the screener’s seat.',
};

export async function handleJoin(req: IncomingMessage, res: ServerResponse, world: World, path: string): Promise<void> {
  // The form's body says nothing the link does not; it is read and let go.
  for await (const _ of req) {
    // Nothing to keep.
  }
  const studio = world.studio;
  studio.advance();
  const secret = joinPath(path) ?? '';
  const inv = invitationBySecret(studio, secret);
  const station = studio.state.station;
  if (!inv) {
    page(res, 404, 'This link no longer works', '<p>The invitation has run out, or its pass was ended. Ask the studio for a new link.</p>');
    return;
  }
  if (req.method === 'POST') {
    const joined = join(studio, { identity: inv.identity });
    if (isRefusal(joined)) {
      page(res, joined.status, 'You could not join', `<p>${escape(joined.error)}</p>`);
      return;
    }
    studio.changed();
    page(res, 200, `You are in the studio of ${station}`, '<p>Keep this tab open: it carries your voice.</p>');
    return;
  }
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, POST' });
    res.end();
    return;
  }
  page(
    res,
    200,
    `Join the studio of ${station}`,
    `<p>${escape(inv.name)}: ${escape(arrival[inv.role] ?? '')}</p>
<form method="post"><button type="submit">Join the studio</button></form>`,
  );
}
