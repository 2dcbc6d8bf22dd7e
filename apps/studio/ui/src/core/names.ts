// How the studio names a person in its sentences: by the first word of their
// name, else their identity, and with the possessive that name takes.

/** A name's first word, or the identity when the name is blank. */
export function firstName(name: string | undefined, identity: string): string {
  const first = (name ?? '').trim().split(/\s+/)[0] ?? '';
  return first === '' ? identity : first;
}

/** "Maya’s", or "James’" for a name that ends in s. */
export function possessive(first: string): string {
  return first.endsWith('s') ? `${first}’` : `${first}’s`;
}
