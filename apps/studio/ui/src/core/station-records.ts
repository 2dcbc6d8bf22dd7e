// The station records the native core answers with. The interface only
// reads them; the native core owns the book they come from.

/** Where a station's key is kept on this computer. */
export type Kept = 'keychain' | 'file';

/** One station of the book, as the book commands list it. */
export interface Station {
  id: string;
  url: string;
  label: string | null;
  name: string | null;
  who: string | null;
  version: string | null;
  kept: Kept | null;
}

/** The answer of every book command. */
export interface Listed {
  app_version: string;
  current: string | null;
  stations: Station[];
}

/** The short record of one station that has a key on this computer. */
export interface StationInfo {
  id: string;
  url: string;
  kept: Kept;
  /** False when the station was kept but this window stays where it is. */
  current: boolean;
}

/** The answer of a password or code sign-in. */
export interface SignedIn {
  station: StationInfo;
  account: unknown;
  expires_ms: number;
}
