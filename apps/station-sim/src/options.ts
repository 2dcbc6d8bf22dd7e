import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { seedNames, type SeedName } from './seed.ts';
import { stationVersion, type StationOptions } from './station.ts';

// The documented demo key, printed at start so that a person can sign in
// with it. Tests and the demo may give their own with --key.
export const demoKey = 'DEMO-KESTREL-STATION-KEY';

// The repository's root, found from this file's place so that the default
// interface folder does not depend on where the station is started from.
const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
export const defaultUiDir = resolve(repoRoot, 'apps/studio/ui/dist');

export const usage = `Usage: tsx apps/station-sim/src/main.ts [options]
  --port N               port on 127.0.0.1; 0 picks a free one (default 0)
  --seed demo|empty      what the station starts with (default demo)
  --clock ISO-TIME       start the clock at this instant and hold it there;
                         it then moves only through POST /_sim/tick. Without
                         it a demo runs from 10:00 on the latest weekday
  --key KEY              the station key (default ${demoKey})
  --ui DIR               the built interface to serve at / (default apps/studio/ui/dist)
  --station-version V    the version /health reports (default ${stationVersion})
  --misbehave JSON       misbehaviour to start with, as POST /_sim/misbehave takes it
  --help                 this text`;

export type Parsed = { help: true } | { help: false; options: StationOptions };

// Reads the command line into the station's options, or gives the sentence
// that says what is wrong with it.
export function parseArgs(args: readonly string[]): Parsed | string {
  const options: StationOptions = {
    port: 0,
    seed: 'demo',
    clock: null,
    key: demoKey,
    uiDir: defaultUiDir,
    version: stationVersion,
  };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i] ?? '';
    if (arg === '--help' || arg === '-h') return { help: true };
    const eq = arg.indexOf('=');
    const name = eq > 0 ? arg.slice(0, eq) : arg;
    let value: string | undefined = eq > 0 ? arg.slice(eq + 1) : undefined;
    if (!name.startsWith('--')) return `Not an option: ${arg}`;
    if (value === undefined) {
      value = args[i + 1];
      if (value === undefined) return `${name} needs a value.`;
      i += 1;
    }
    switch (name) {
      case '--port': {
        const port = Number(value);
        if (!/^\d+$/.test(value) || port > 65535) return `--port takes a number from 0 to 65535, not ${value}.`;
        options.port = port;
        break;
      }
      case '--seed':
        if (!seedNames.includes(value as SeedName)) return `--seed is demo or empty, not ${value}.`;
        options.seed = value as SeedName;
        break;
      case '--clock': {
        const at = Date.parse(value);
        if (!/^\d{4}-\d{2}-\d{2}T/.test(value) || Number.isNaN(at)) return `--clock takes a date and time such as 2026-12-16T10:00:00Z, not ${value}.`;
        options.clock = at;
        break;
      }
      case '--key':
        if (value.trim() === '' || /\s/.test(value)) return '--key takes a key with no spaces.';
        options.key = value;
        break;
      case '--ui':
        options.uiDir = resolve(value);
        break;
      case '--station-version':
        if (!/^\d+\.\d+\.\d+/.test(value)) return `--station-version takes a version such as 1.1.0, not ${value}.`;
        options.version = value;
        break;
      case '--misbehave':
        try {
          options.misbehave = JSON.parse(value);
        } catch {
          return '--misbehave takes a JSON object.';
        }
        break;
      default:
        return `Not an option: ${name}`;
    }
  }
  return { help: false, options };
}
