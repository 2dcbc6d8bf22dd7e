// Wall-clock parts of an instant in the station's time zone. The station lays
// its shows out in its own zone, never the computer's, so every "what is on
// now" and every rundown time goes through here.
export interface LocalParts {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  // Monday is 1 and Sunday 7, as show slots and rules count them.
  weekday: number;
}

const formatters = new Map<string, Intl.DateTimeFormat>();

function formatter(zone: string): Intl.DateTimeFormat {
  let f = formatters.get(zone);
  if (!f) {
    f = new Intl.DateTimeFormat('en-GB', {
      timeZone: zone,
      hourCycle: 'h23',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      weekday: 'short',
    });
    formatters.set(zone, f);
  }
  return f;
}

const weekdays: Record<string, number> = { Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6, Sun: 7 };

export function localParts(ms: number, zone: string): LocalParts {
  const parts: Record<string, string> = {};
  for (const p of formatter(zone).formatToParts(new Date(ms))) parts[p.type] = p.value;
  return {
    year: Number(parts.year),
    month: Number(parts.month),
    day: Number(parts.day),
    hour: Number(parts.hour) % 24,
    minute: Number(parts.minute),
    second: Number(parts.second),
    weekday: weekdays[parts.weekday ?? ''] ?? 1,
  };
}

// The instant of a local date and time, found by correcting a UTC guess by the
// zone's offset; twice is enough for any zone's single offset change.
export function localInstant(zone: string, year: number, month: number, day: number, minutes: number): number {
  const wanted = Date.UTC(year, month - 1, day, 0, minutes);
  let guess = wanted;
  for (let i = 0; i < 2; i++) {
    const p = localParts(guess, zone);
    const seen = Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute);
    guess += wanted - seen;
  }
  return guess;
}

export function two(n: number): string {
  return String(n).padStart(2, '0');
}

export function localDate(ms: number, zone: string): string {
  const p = localParts(ms, zone);
  return `${p.year}-${two(p.month)}-${two(p.day)}`;
}

export function clockTime(ms: number, zone: string): string {
  const p = localParts(ms, zone);
  return `${two(p.hour)}:${two(p.minute)}`;
}
