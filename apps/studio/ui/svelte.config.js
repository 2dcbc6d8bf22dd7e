// Every component of the interface is written with runes.
export default {
  compilerOptions: { runes: true },
};
