import type { IncomingMessage, ServerResponse } from 'node:http';

// A refusal is the station's answer to a request it will not carry out: a
// status and a sentence, and the form field at fault when there is one. The
// app shows `error` as it stands and puts it under `field` when it names one.
export interface Refusal {
  refused: true;
  status: number;
  error: string;
  field?: string;
}

export function refuse(status: number, error: string, field?: string): Refusal {
  return field === undefined ? { refused: true, status, error } : { refused: true, status, error, field };
}

export function isRefusal(value: unknown): value is Refusal {
  return typeof value === 'object' && value !== null && (value as { refused?: unknown }).refused === true;
}

// What a handler gives back when it answers with JSON, or with nothing (204).
export interface Reply {
  status: number;
  body?: unknown;
  headers?: Record<string, string>;
}

export function json(body: unknown, status = 200): Reply {
  return { status, body };
}

export const noContent: Reply = { status: 204 };

export function sendReply(res: ServerResponse, reply: Reply | Refusal): void {
  if (isRefusal(reply)) {
    const body: Record<string, unknown> = { error: reply.error };
    if (reply.field !== undefined) body.field = reply.field;
    sendJson(res, reply.status, body);
    return;
  }
  if (reply.status === 204 || reply.body === undefined) {
    res.writeHead(reply.status, reply.headers);
    res.end();
    return;
  }
  sendJson(res, reply.status, reply.body, reply.headers);
}

export function sendJson(res: ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}): void {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': String(Buffer.byteLength(text)),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(text);
}

// Request bodies are small JSON objects; anything larger than this is a fault
// of the caller, not something a studio command ever needs.
export const bodyLimit = 1024 * 1024;

export async function readBody(req: IncomingMessage): Promise<Buffer | Refusal> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    const piece = chunk as Buffer;
    size += piece.length;
    if (size > bodyLimit) return refuse(413, 'That request is too large for the station.');
    chunks.push(piece);
  }
  return Buffer.concat(chunks);
}

// Reads the body as a JSON object. An empty body counts as an empty object,
// since the app sends "{}" or nothing to the commands that take no fields.
export async function readJsonObject(req: IncomingMessage): Promise<Record<string, unknown> | Refusal> {
  const raw = await readBody(req);
  if (isRefusal(raw)) return raw;
  const text = raw.toString('utf8').trim();
  if (text === '') return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return refuse(400, 'The request was not understood: its body is not JSON.');
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return refuse(400, 'The request was not understood: its body is not a JSON object.');
  }
  return value as Record<string, unknown>;
}

// Field readers for request bodies. Each gives the value, or a refusal that
// names the field, so handlers read like the table of fields they accept.
export function text(body: Record<string, unknown>, field: string, what: string): string | Refusal {
  const value = body[field];
  if (typeof value !== 'string') return refuse(400, `${what} is missing.`, field);
  return value;
}

export function flag(body: Record<string, unknown>, field: string): boolean | Refusal {
  const value = body[field];
  if (typeof value !== 'boolean') return refuse(400, `“${field}” must be true or false.`, field);
  return value;
}

export function optionalText(body: Record<string, unknown>, field: string): string | Refusal {
  const value = body[field];
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') return refuse(400, `“${field}” must be text.`, field);
  return value;
}
