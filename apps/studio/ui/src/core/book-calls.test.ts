import { expect, it, vi } from 'vitest';
import { noteStation } from './book-calls';
import { invoke } from './bridge';

vi.mock('./bridge', () => ({ invoke: vi.fn() }));

it('sends every noted field, null ones included, since the core requires them all', async () => {
  const listed = { app_version: '1.1.0', current: 's1', stations: [] };
  vi.mocked(invoke).mockResolvedValue(listed);

  await expect(noteStation('s1', { name: 'Radio One', who: null, version: null })).resolves.toEqual(listed);

  const [name, args] = vi.mocked(invoke).mock.calls[0] ?? [];
  expect(name).toBe('stations_note');
  expect(JSON.parse(JSON.stringify(args))).toEqual({ id: 's1', name: 'Radio One', who: null, version: null });
});
