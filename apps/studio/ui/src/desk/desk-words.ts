// Words every desk control shares; the studio's own live in the floor, so the
// Screener tab says the same.

export { PREPARING_TITLE } from '../core/desk-words';
