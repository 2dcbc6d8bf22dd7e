import { pathMatches } from './misbehave.ts';

// One request under /api/ as the station took it: what was asked, and the
// status it answered with (null while the answer is still on its way, as for
// an open event stream).
export interface JournalEntry {
  method: string;
  path: string;
  query: Record<string, string>;
  // The request's JSON body, or null when it had none or it was not JSON.
  body: unknown;
  status: number | null;
}

// A demo left running for a day must not grow without end; tests read a
// handful of requests at a time.
const kept = 2_000;

// The journal of /api/ requests, for tests that check what the app sent
// rather than only what it shows.
export class RequestJournal {
  private entries: JournalEntry[] = [];

  // Starts an entry at the moment the request arrives, so the journal keeps
  // the order the app sent them in; the status is filled in once answered.
  open(method: string, url: URL): JournalEntry {
    const entry: JournalEntry = { method, path: url.pathname, query: Object.fromEntries(url.searchParams), body: null, status: null };
    this.entries.push(entry);
    if (this.entries.length > kept) this.entries.splice(0, this.entries.length - kept);
    return entry;
  }

  // The entries in the order they arrived, or only those whose path matches
  // (exactly, or as a prefix when the pattern ends with "*").
  list(path: string | null = null): JournalEntry[] {
    return path === null ? [...this.entries] : this.entries.filter((e) => pathMatches(path, e.path));
  }

  clear(): void {
    this.entries = [];
  }
}
