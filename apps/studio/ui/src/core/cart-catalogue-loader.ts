// Loading the cart catalogue. A load is keyed by the snapshot's cart version
// and the wanted show; it runs only when its key differs from the last one
// tried, and its answer is taken only while its key is still the last one
// tried, so an older answer that lands late never replaces a newer one. A
// failed load forgets its key, so that the next snapshot tries again.

import { readCatalogue, type Catalogue } from './cart-catalogue';

export type FetchCatalogue = (show: string | null) => Promise<unknown>;

export class CatalogueLoader {
  #lastTried: string | null = null;

  constructor(
    private readonly fetchCatalogue: FetchCatalogue,
    private readonly take: (catalogue: Catalogue) => void,
  ) {}

  /**
   * Whether a snapshot with this cart version calls for a load: the
   * catalogue is missing, of another version, or made for another show.
   */
  static stale(catalogue: Catalogue | null, version: number | null, show: string | null): boolean {
    return catalogue === null || catalogue.version !== version || catalogue.show !== show;
  }

  /** Starts a load for this version and show unless it is the last one tried. */
  async load(version: number | null, show: string | null): Promise<void> {
    const key = `${version ?? ''}:${show ?? ''}`;
    if (key === this.#lastTried) return;
    this.#lastTried = key;
    let catalogue: Catalogue | null = null;
    try {
      catalogue = readCatalogue(await this.fetchCatalogue(show));
    } catch {
      catalogue = null;
    }
    if (key !== this.#lastTried) return;
    if (catalogue === null) {
      this.#lastTried = null;
      return;
    }
    this.take(catalogue);
  }

  /** Forgets the last key, for a window that leaves its station. */
  forget(): void {
    this.#lastTried = null;
  }
}
