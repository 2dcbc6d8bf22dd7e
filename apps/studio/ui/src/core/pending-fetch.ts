// A stand-in for the station in tests: every request waits until the test
// answers it, so the order in which requests leave can be seen while earlier
// ones are still out.

import { vi } from 'vitest';

export interface Pending {
  url: string;
  method: string;
  body: unknown;
  answer: (status: number, body: unknown) => void;
}

/** Replaces `fetch` for one test; the list fills as requests leave. */
export function holdRequests(): Pending[] {
  const requests: Pending[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn<typeof fetch>(
      (url, init = {}) =>
        new Promise((resolve) => {
          requests.push({
            url: String(url),
            method: init.method ?? 'GET',
            body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
            answer: (status, body) => resolve(new Response(JSON.stringify(body), { status })),
          });
        }),
    ),
  );
  return requests;
}
