// The window's carts: the catalogue it has loaded, the show whose carts it
// wants and the pad with the keyboard focus on the wall. The bank in view is
// kept by `cartBank`, which remembers it for each station.

import { untrack } from 'svelte';
import { registerReset } from './leaving';
import { session } from './session.svelte';
import { showsList } from './shows-list.svelte';
import type { Snapshot } from './snapshot';
import { plainCall } from './station-client';
import { studioCarts } from './studio-carts';
import { studio } from './studio.svelte';
import { prepare } from './window-mode.svelte';
import type { Catalogue } from './cart-catalogue';
import { CatalogueLoader } from './cart-catalogue-loader';
import { wantedShow } from './cart-wanted-show';

export const CARTS_PATH = '/api/v1/carts';

function fetchCatalogue(show: string | null): Promise<unknown> {
  return plainCall('GET', show === null ? CARTS_PATH : `${CARTS_PATH}?show=${encodeURIComponent(show)}`);
}

class CartsState {
  catalogue = $state.raw<Catalogue | null>(null);
  /** The pad with the keyboard focus on the wall, 1 to 24, or null. */
  cartFocus = $state<number | null>(null);

  readonly preparing: boolean = $derived(prepare.mode === 'preparing');

  /** The show whose carts are wanted. */
  readonly cartShow: string | null = $derived(
    wantedShow({
      preparing: this.preparing,
      stepShow: studio.view?.step?.show?.slug ?? null,
      accountId: session.me?.account?.id ?? null,
      shows: showsList.shows,
    }),
  );

  readonly #loader = new CatalogueLoader(fetchCatalogue, (catalogue) => (this.catalogue = catalogue));

  /** A snapshot arrived: load again when its cart version or the wanted show is not the catalogue's. */
  onSnapshot(next: Snapshot): void {
    const version = studioCarts(next).version;
    if (CatalogueLoader.stale(this.catalogue, version, this.cartShow)) void this.#loader.load(version, this.cartShow);
  }

  /**
   * Loads the wanted show's carts whenever it changes while a snapshot is
   * present, for the window's life. Returns the stop function.
   */
  follow(): () => void {
    return $effect.root(() => {
      $effect(() => {
        const show = this.cartShow;
        untrack(() => {
          const view = studio.view;
          if (view !== null && this.catalogue?.show !== show) this.onSnapshot(view);
        });
      });
    });
  }

  reset(): void {
    this.catalogue = null;
    this.cartFocus = null;
    this.#loader.forget();
  }
}

export const carts = new CartsState();

registerReset('cart catalogue', () => carts.reset());
