import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Tests run from the repository root with this file named by --config, so the
// root is pinned to this folder to keep the include pattern local.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    maxWorkers: 2,
    testTimeout: 15000,
  },
});
