import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';

export const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.gif': 'image/gif',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
};

export const sentences = {
  notBuilt: 'The studio interface is not built here yet. Build it, then reload this page.',
  notFound: 'There is no such page on this station.',
} as const;

function plain(res: ServerResponse, status: number, words: string, head: boolean): void {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': String(Buffer.byteLength(words + '\n')) });
  res.end(head ? undefined : words + '\n');
}

async function isDirectory(path: string): Promise<boolean> {
  try {
    return (await stat(path)).isDirectory();
  } catch {
    return false;
  }
}

// Serves the built studio interface, so that the browser variant runs against
// this station. Only files inside the folder are served; the page's own query
// (the `token`, `control` and other parameters) is left to the page.
export async function serveStatic(req: IncomingMessage, res: ServerResponse, uiDir: string, path: string): Promise<void> {
  const head = req.method === 'HEAD';
  if (req.method !== 'GET' && !head) {
    res.setHeader('Allow', 'GET, HEAD');
    plain(res, 405, 'Pages are only read here.', head);
    return;
  }
  const root = resolve(uiDir);
  if (!(await isDirectory(root))) {
    plain(res, 404, sentences.notBuilt, head);
    return;
  }
  let relative: string;
  try {
    relative = decodeURIComponent(path);
  } catch {
    plain(res, 404, sentences.notFound, head);
    return;
  }
  if (relative.includes('\0')) {
    plain(res, 404, sentences.notFound, head);
    return;
  }
  if (relative.endsWith('/')) relative += 'index.html';
  const file = resolve(join(root, relative));
  if (file !== root && !file.startsWith(root + sep)) {
    plain(res, 404, sentences.notFound, head);
    return;
  }
  let size: number;
  try {
    const info = await stat(file);
    if (!info.isFile()) throw new Error('not a file');
    size = info.size;
  } catch {
    plain(res, 404, sentences.notFound, head);
    return;
  }
  res.writeHead(200, {
    'Content-Type': contentTypes[extname(file).toLowerCase()] ?? 'application/octet-stream',
    'Content-Length': String(size),
    'Cache-Control': 'no-cache',
  });
  if (head) {
    res.end();
    return;
  }
  createReadStream(file).pipe(res);
}
