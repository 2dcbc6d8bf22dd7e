import { describe, expect, it } from 'vitest';
import { defaultUiDir, demoKey, parseArgs } from './options.ts';

describe('command line', () => {
  it('starts a demo station on a free port with the demo key by default', () => {
    expect(parseArgs([])).toEqual({
      help: false,
      options: { port: 0, seed: 'demo', clock: null, key: demoKey, uiDir: defaultUiDir, version: '1.1.0' },
    });
    expect(defaultUiDir).toMatch(/apps[\\/]studio[\\/]ui[\\/]dist$/);
  });

  it('reads every option, in both spellings', () => {
    const parsed = parseArgs(['--port', '8123', '--seed=empty', '--clock', '2026-12-16T10:00:00Z', '--key=K-1', '--station-version', '1.0.4', '--misbehave', '{"stream":"stall"}']);
    expect(parsed).toMatchObject({
      help: false,
      options: { port: 8123, seed: 'empty', clock: Date.UTC(2026, 11, 16, 10), key: 'K-1', version: '1.0.4', misbehave: { stream: 'stall' } },
    });
  });

  it.each([
    [['--port', '70000'], '--port takes a number from 0 to 65535, not 70000.'],
    [['--port', '-1'], '--port takes a number from 0 to 65535, not -1.'],
    [['--seed', 'busy'], '--seed is demo or empty, not busy.'],
    [['--clock', 'tomorrow'], '--clock takes a date and time such as 2026-12-16T10:00:00Z, not tomorrow.'],
    [['--key', 'two words'], '--key takes a key with no spaces.'],
    [['--misbehave', '{'], '--misbehave takes a JSON object.'],
    [['--seed'], '--seed needs a value.'],
    [['--colour', 'red'], 'Not an option: --colour'],
    [['demo'], 'Not an option: demo'],
  ])('refuses %j', (args, sentence) => {
    expect(parseArgs(args)).toBe(sentence);
  });
});
