import { isRefusal, refuse, type Refusal } from './http.ts';

// A refusal the station gives on a path, whatever the request holds:
// - "field": a JSON refusal naming a form field (400 unless a status is given);
// - "conflict": 409, which makes the app read its session again;
// - "html": a 500 with an HTML page, as a broken proxy in front would send;
// - "error": any status with a JSON `error`.
export interface RefuseRule {
  path: string;
  method: string | null;
  // Only commands whose JSON body has this `op`, or any request when null.
  op: string | null;
  kind: 'field' | 'conflict' | 'html' | 'error';
  status: number;
  error: string;
  field: string | null;
  // How many more requests it applies to; null for all of them.
  times: number | null;
}

export interface MisbehaveSettings {
  // End sign-ins with a redirect to the sign-in page: for every request, or
  // for requests that carry one of these credentials.
  login: 'all' | string[] | null;
  // "drop" ends every open stream and each new one after its first snapshot;
  // "stall" keeps streams open and silent.
  stream: 'normal' | 'drop' | 'stall';
  // Answer late: every request under /api/ and /health, or only those whose
  // path matches; only the next `times` of them when a count is given.
  slow: { ms: number; path: string | null; times: number | null } | null;
  refuse: RefuseRule[];
}

export function calm(): MisbehaveSettings {
  return { login: null, stream: 'normal', slow: null, refuse: [] };
}

// A rule's path matches a request path exactly, or as a prefix when it ends
// with "*".
export function pathMatches(pattern: string, path: string): boolean {
  return pattern.endsWith('*') ? path.startsWith(pattern.slice(0, -1)) : pattern === path;
}

const defaultErrors: Record<RefuseRule['kind'], [number, string]> = {
  field: [400, 'The station refused that value.'],
  conflict: [409, 'The station’s state changed under this request. Look again and retry.'],
  html: [500, ''],
  error: [500, 'Something went wrong on the station.'],
};

function readRule(raw: unknown, index: number): RefuseRule | Refusal {
  const where = `refuse[${index}]`;
  if (typeof raw !== 'object' || raw === null) return refuse(400, `${where} is not an object.`, where);
  const r = raw as Record<string, unknown>;
  if (typeof r.path !== 'string' || !r.path.startsWith('/')) return refuse(400, `${where}.path must be a path beginning with “/”.`, `${where}.path`);
  const kind = r.kind;
  if (kind !== 'field' && kind !== 'conflict' && kind !== 'html' && kind !== 'error') {
    return refuse(400, `${where}.kind is field, conflict, html or error.`, `${where}.kind`);
  }
  const [status, error] = defaultErrors[kind];
  if (kind === 'field' && typeof r.field !== 'string') return refuse(400, `${where}.field names the form field at fault.`, `${where}.field`);
  if (r.status !== undefined && (typeof r.status !== 'number' || !Number.isInteger(r.status) || r.status < 400 || r.status > 599)) {
    return refuse(400, `${where}.status is an error status from 400 to 599.`, `${where}.status`);
  }
  if (r.op !== undefined && r.op !== null && typeof r.op !== 'string') return refuse(400, `${where}.op is the command’s op, such as "dump".`, `${where}.op`);
  if (r.times !== undefined && r.times !== null && (typeof r.times !== 'number' || !Number.isInteger(r.times) || r.times < 1)) {
    return refuse(400, `${where}.times is a whole number from 1.`, `${where}.times`);
  }
  return {
    path: r.path,
    method: typeof r.method === 'string' ? r.method.toUpperCase() : null,
    op: typeof r.op === 'string' ? r.op : null,
    kind,
    status: typeof r.status === 'number' ? r.status : status,
    error: typeof r.error === 'string' ? r.error : error,
    field: typeof r.field === 'string' ? r.field : null,
    times: typeof r.times === 'number' ? r.times : null,
  };
}

// The station's switches for misbehaving, set by tests over the test-only
// endpoints or at start. Each key given replaces that switch; keys left out
// keep theirs.
export class Misbehave {
  settings: MisbehaveSettings = calm();

  update(patch: unknown): Refusal | null {
    if (typeof patch !== 'object' || patch === null || Array.isArray(patch)) return refuse(400, 'Misbehaviour is set with a JSON object.');
    const p = patch as Record<string, unknown>;
    const next: MisbehaveSettings = { ...this.settings };
    for (const key of Object.keys(p)) {
      if (!['login', 'stream', 'slow', 'refuse'].includes(key)) return refuse(400, `There is no misbehaviour called “${key}”.`, key);
    }
    if ('login' in p) {
      const login = p.login;
      if (login === null || login === 'all') next.login = login;
      else if (Array.isArray(login) && login.every((t) => typeof t === 'string')) next.login = login as string[];
      else return refuse(400, 'login is null, "all" or a list of credentials.', 'login');
    }
    if ('stream' in p) {
      if (p.stream !== 'normal' && p.stream !== 'drop' && p.stream !== 'stall') return refuse(400, 'stream is normal, drop or stall.', 'stream');
      next.stream = p.stream;
    }
    if ('slow' in p) {
      const slow = p.slow;
      if (slow === null) next.slow = null;
      else if (typeof slow === 'number' && slow >= 0) next.slow = { ms: slow, path: null, times: null };
      else if (typeof slow === 'object' && typeof (slow as { ms?: unknown }).ms === 'number') {
        const s = slow as { ms: number; path?: unknown; times?: unknown };
        if (s.times !== undefined && s.times !== null && (typeof s.times !== 'number' || !Number.isInteger(s.times) || s.times < 1)) {
          return refuse(400, 'slow.times is a whole number from 1.', 'slow.times');
        }
        next.slow = { ms: Math.max(0, s.ms), path: typeof s.path === 'string' ? s.path : null, times: typeof s.times === 'number' ? s.times : null };
      } else return refuse(400, 'slow is null, a number of milliseconds, or {"ms", "path", "times"}.', 'slow');
    }
    if ('refuse' in p) {
      if (!Array.isArray(p.refuse)) return refuse(400, 'refuse is a list of rules.', 'refuse');
      const rules: RefuseRule[] = [];
      for (const [i, raw] of p.refuse.entries()) {
        const rule = readRule(raw, i);
        if (isRefusal(rule)) return rule;
        rules.push(rule);
      }
      next.refuse = rules;
    }
    this.settings = next;
    return null;
  }

  clear(): void {
    this.settings = calm();
  }

  loginRedirect(credential: string | null): boolean {
    const login = this.settings.login;
    if (login === null) return false;
    if (login === 'all') return true;
    return credential !== null && login.includes(credential);
  }

  // How long to hold this answer back, used up by one if the slowness is
  // counted, so a test can hold back one answer and let the next one pass.
  slowFor(path: string): number {
    const slow = this.settings.slow;
    if (!slow || (slow.path !== null && !pathMatches(slow.path, path))) return 0;
    if (slow.times !== null) {
      slow.times -= 1;
      if (slow.times <= 0) this.settings = { ...this.settings, slow: null };
    }
    return slow.ms;
  }

  private matching(method: string, path: string): RefuseRule[] {
    return this.settings.refuse.filter((r) => pathMatches(r.path, path) && (r.method === null || r.method === method));
  }

  // Whether a rule for this request looks at the command's `op`, so that the
  // body has to be read before the rule can be chosen.
  readsOp(method: string, path: string): boolean {
    return this.matching(method, path).some((r) => r.op !== null);
  }

  // The refusal rule for this request, used up by one if it is counted.
  take(method: string, path: string, op: unknown = null): RefuseRule | null {
    const rule = this.matching(method, path).find((r) => r.op === null || r.op === op);
    if (!rule) return null;
    if (rule.times !== null) {
      rule.times -= 1;
      if (rule.times <= 0) this.settings.refuse = this.settings.refuse.filter((r) => r !== rule);
    }
    return rule;
  }
}

export const errorPage = `<!doctype html>
<html><head><title>500 Internal Server Error</title></head>
<body><h1>Internal Server Error</h1><p>The server could not finish this request.</p></body></html>
`;
