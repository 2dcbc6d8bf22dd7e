// The checks of the sign-in forms: the station's address, with the rule that
// plain http is only for this computer and private networks, and the
// username, password, e-mail, code and key fields.

import { readStored, storageKeys, writeStored } from '../core/browser-storage';

export const EXAMPLE_ADDRESS = 'https://radio.example.org';
export const EXAMPLE_EMAIL = 'you@example.org';

export type AddressCheck = { ok: true; address: string } | { ok: false; message: string };

type Ipv4 = [number, number, number, number];

function ipv4(text: string): Ipv4 | null {
  const parts = text.split('.');
  if (parts.length !== 4 || !parts.every((part) => /^\d{1,3}$/.test(part))) return null;
  const numbers = parts.map(Number);
  return numbers.every((n) => n <= 255) ? (numbers as Ipv4) : null;
}

function privateIpv4([a, b]: Ipv4): boolean {
  return (
    a === 127 ||
    a === 10 ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 192 && b === 168) ||
    (a === 169 && b === 254) ||
    (a === 100 && b >= 64 && b <= 127)
  );
}

function tailscaleIpv4([a, b]: Ipv4): boolean {
  return a === 100 && b >= 64 && b <= 127;
}

/** An IPv6 text as its eight 16-bit groups, or null when it is not one. */
function ipv6(text: string): number[] | null {
  if (!/^[0-9a-fA-F:.]+$/.test(text) || !text.includes(':')) return null;
  let body = text;
  const tail: number[] = [];
  const lastColon = body.lastIndexOf(':');
  const last = body.slice(lastColon + 1);
  if (last.includes('.')) {
    const four = ipv4(last);
    if (!four) return null;
    tail.push(four[0] * 256 + four[1], four[2] * 256 + four[3]);
    body = body.slice(0, lastColon + 1);
    // A dotted tail straight after "::" leaves the colon pair whole.
    if (body.endsWith(':') && !body.endsWith('::')) body = body.slice(0, -1);
  }
  const halves = body.split('::');
  if (halves.length > 2) return null;
  const groupsOf = (part: string): string[] | null => {
    if (part === '') return [];
    const groups = part.split(':');
    return groups.every((group) => /^[0-9a-fA-F]{1,4}$/.test(group)) ? groups : null;
  };
  const head = groupsOf(halves[0] ?? '');
  const rest = halves.length === 2 ? groupsOf(halves[1] ?? '') : [];
  if (!head || !rest) return null;
  const known = head.length + rest.length + tail.length;
  let groups: number[];
  if (halves.length === 2) {
    if (known > 7) return null;
    groups = [...head, ...Array<string>(8 - known).fill('0'), ...rest].map((g) => parseInt(g, 16));
  } else {
    groups = head.map((g) => parseInt(g, 16));
  }
  groups.push(...tail);
  return groups.length === 8 ? groups : null;
}

/** The IPv4 address inside an IPv4-mapped IPv6 address, or null. */
function mappedIpv4(groups: number[]): Ipv4 | null {
  if (!groups.slice(0, 5).every((g) => g === 0) || groups[5] !== 0xffff) return null;
  const high = groups[6] ?? 0;
  const low = groups[7] ?? 0;
  return [high >> 8, high & 255, low >> 8, low & 255];
}

function hostOf(url: URL): string {
  return url.hostname.replace(/^\[(.*)\]$/, '$1');
}

/** Whether a host is this computer or on a private network. */
export function isPrivateHost(host: string): boolean {
  const bare = host.replace(/^\[(.*)\]$/, '$1');
  if (bare.toLowerCase() === 'localhost') return true;
  const four = ipv4(bare);
  if (four) return privateIpv4(four);
  const groups = ipv6(bare);
  if (!groups) return false;
  const mapped = mappedIpv4(groups);
  if (mapped) return privateIpv4(mapped);
  const first = groups[0] ?? 0;
  const loopback = groups.slice(0, 7).every((g) => g === 0) && groups[7] === 1;
  return loopback || (first & 0xfe00) === 0xfc00 || (first & 0xffc0) === 0xfe80;
}

export function checkAddress(text: string): AddressCheck {
  const trimmed = text.trim().replace(/\/+$/, '');
  if (trimmed === '') return { ok: false, message: 'Enter the station’s address.' };
  const schemeMessage = `The address starts with http:// or https://, for example ${EXAMPLE_ADDRESS}.`;
  if (!/^https?:\/\//i.test(trimmed)) return { ok: false, message: schemeMessage };
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return { ok: false, message: schemeMessage };
  }
  const pathMessage = `The address is only the station’s, like ${EXAMPLE_ADDRESS}, with no path.`;
  if (
    url.hostname === '' ||
    url.username !== '' ||
    url.password !== '' ||
    url.search !== '' ||
    url.hash !== '' ||
    url.pathname !== '/' ||
    /[?#]/.test(trimmed)
  ) {
    return { ok: false, message: pathMessage };
  }
  if (url.protocol === 'http:' && !isPrivateHost(hostOf(url))) {
    return {
      ok: false,
      message: `Plain http:// is only for this computer and private networks, like http://192.168.1.20:8080. For a station on the internet, use https://, like ${EXAMPLE_ADDRESS}.`,
    };
  }
  return { ok: true, address: trimmed };
}

/** Whether an accepted address reaches its station through Tailscale. */
export function isTailscaleAddress(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol !== 'http:') return false;
  const host = hostOf(url);
  const four = ipv4(host);
  if (four) return tailscaleIpv4(four);
  const groups = ipv6(host);
  const mapped = groups ? mappedIpv4(groups) : null;
  return mapped !== null && tailscaleIpv4(mapped);
}

function seenList(): string[] {
  const stored = readStored(storageKeys.tailscaleNoteSeen);
  if (stored === null) return [];
  try {
    const value: unknown = JSON.parse(stored);
    return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
  } catch {
    return [];
  }
}

/** Whether the Tailscale note belongs under this address field text. */
export function tailscaleNoteFor(text: string): boolean {
  const check = checkAddress(text);
  return check.ok && isTailscaleAddress(check.address) && !seenList().includes(check.address);
}

/** After a sign-in through Tailscale the note is not shown for that address again. */
export function markTailscaleSeen(address: string): void {
  if (!isTailscaleAddress(address)) return;
  const list = seenList();
  if (!list.includes(address)) writeStored(storageKeys.tailscaleNoteSeen, JSON.stringify([...list, address]));
}

export function checkUsername(text: string): string | null {
  return text.trim() === '' ? 'Enter your username.' : null;
}

export function checkPassword(text: string): string | null {
  return text === '' ? 'Enter your password.' : null;
}

export function checkEmail(text: string): string | null {
  const email = text.trim();
  if (email === '') return 'Enter your email address.';
  const at = email.lastIndexOf('@');
  const domain = email.slice(at + 1);
  const fine =
    at > 0 &&
    email.length <= 254 &&
    domain.includes('.') &&
    !domain.startsWith('.') &&
    !domain.endsWith('.') &&
    !/[\s<>,\u0000-\u001f]/.test(email);
  return fine ? null : `Enter an email address, like ${EXAMPLE_EMAIL}.`;
}

/** The code as sent, with every space taken out. */
export function cleanCode(text: string): string {
  return text.replace(/\s+/g, '');
}

export function checkCode(text: string): string | null {
  const code = cleanCode(text);
  if (code === '') return 'Enter the code from the email.';
  return /^\d{6}$/.test(code) ? null : 'The code is six digits.';
}

export function checkKey(text: string): string | null {
  return text.trim() === '' ? 'Enter the station key.' : null;
}
