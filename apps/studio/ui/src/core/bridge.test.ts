import { expect, it, vi } from 'vitest';

const core = vi.hoisted(() => ({ loads: 0, invoke: vi.fn() }));

vi.mock('./bridge-core', () => {
  core.loads += 1;
  return { invoke: core.invoke };
});

it('loads the bridge on the first call only and passes answers through', async () => {
  const { invoke } = await import('./bridge');
  expect(core.loads).toBe(0);

  core.invoke.mockResolvedValueOnce({ id: 's1' }).mockRejectedValueOnce('There is no station with that id.');

  await expect(invoke('station_info')).resolves.toEqual({ id: 's1' });
  await expect(invoke('stations_switch', { id: 's9' })).rejects.toBe('There is no station with that id.');

  expect(core.loads).toBe(1);
  expect(core.invoke.mock.calls).toEqual([['station_info', undefined], ['stations_switch', { id: 's9' }]]);
});
