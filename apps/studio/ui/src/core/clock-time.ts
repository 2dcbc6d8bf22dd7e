// Clock times as the studio shows them: HH:MM on the station's clock face,
// in the station's time zone rather than the computer's.

const formats = new Map<string, Intl.DateTimeFormat>();

function format(zone: string): Intl.DateTimeFormat {
  let known = formats.get(zone);
  if (!known) {
    const options: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' };
    try {
      known = new Intl.DateTimeFormat('en-GB', zone === '' ? options : { ...options, timeZone: zone });
    } catch {
      // A zone this computer does not know: its own clock is the best left.
      known = new Intl.DateTimeFormat('en-GB', options);
    }
    formats.set(zone, known);
  }
  return known;
}

/** HH:MM of an instant in the zone (the computer's own when empty). */
export function hoursMinutes(ms: number, zone: string): string {
  return format(zone).format(ms);
}
