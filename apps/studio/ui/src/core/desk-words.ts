// Words every studio control shares, on the desk and the Screener tab alike.

/** The title of every control that changes the air while the window prepares. */
export const PREPARING_TITLE = 'Off while this window is preparing. Switch it to Live first.';
