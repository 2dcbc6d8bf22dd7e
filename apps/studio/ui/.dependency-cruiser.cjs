// The one-way rule of the interface's imports: main → frame → the feature
// folders → core. Core is the floor and reaches nothing above it; a feature
// reaches only the floor, never another feature; the frame reaches both; and
// only main reaches the frame. Checked by `npm run check:ui`, run from the
// repository's top folder.

const SRC = '^apps/studio/ui/src/';
const CORE = `${SRC}core/`;
const FRAME = `${SRC}frame/`;
const MAIN = `${SRC}main\\.ts$`;

module.exports = {
  forbidden: [
    {
      name: 'core-reaches-only-core',
      comment: 'Core is the floor of the interface: it imports nothing from the frame or any feature folder.',
      severity: 'error',
      from: { path: CORE },
      to: { path: SRC, pathNot: CORE },
    },
    {
      name: 'feature-reaches-only-core',
      comment: 'A feature folder imports core and itself, never the frame or another feature.',
      severity: 'error',
      from: { path: `${SRC}([^/]+)/`, pathNot: [CORE, FRAME] },
      to: { path: SRC, pathNot: [CORE, `${SRC}$1/`] },
    },
    {
      name: 'only-main-reaches-frame',
      comment: 'The frame is the roof: only main starts it.',
      severity: 'error',
      from: { path: SRC, pathNot: [FRAME, MAIN] },
      to: { path: FRAME },
    },
    {
      name: 'main-reaches-only-frame',
      comment: 'Main starts the frame and brings in the style sheet, nothing else.',
      severity: 'error',
      from: { path: MAIN },
      to: { path: SRC, pathNot: FRAME },
    },
    {
      name: 'no-circular',
      comment: 'Modules that import each other cannot be read, tested or loaded one at a time.',
      severity: 'error',
      from: { path: SRC },
      to: { circular: true },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    enhancedResolveOptions: {
      extensions: ['.ts', '.svelte', '.js'],
    },
  },
};
