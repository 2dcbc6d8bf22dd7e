import { mayChangeStep } from './access.ts';
import { Accounts, type Principal } from './accounts.ts';
import { CartLibrary } from './cart-library.ts';
import { Clock } from './clock.ts';
import { EventHub } from './events.ts';
import { lifeStep } from './life.ts';
import { RequestJournal } from './journal.ts';
import { Misbehave } from './misbehave.ts';
import { advancePost } from './post.ts';
import { Prng } from './prng.ts';
import { demoMorning, seed, type SeedName } from './seed.ts';
import { Schedule } from './shows.ts';
import { snapshot } from './snapshot.ts';
import { Studio, type TimeRules } from './studio.ts';

// What moves the studio with the clock besides its own upkeep.
const timeRules: TimeRules = { post: advancePost, screener: lifeStep };

export interface WorldOptions {
  seed: SeedName;
  // A fixed starting instant stops the clock there; null follows real time.
  clock: number | null;
  key: string;
  version: string;
  keepAliveMs: number;
}

// The whole simulated station: its clock, staff, schedule, carts, studio, the
// switches for misbehaving, the journal of requests and the event stream that follows the studio.
// Reseeding replaces the station's contents but keeps its key, its clock and
// its open streams, so a test can start afresh without a new port.
export class World {
  readonly clock: Clock;
  readonly misbehave = new Misbehave();
  readonly journal = new RequestJournal();
  readonly hub: EventHub;
  seedName!: SeedName;
  zone!: string;
  zoneSet!: boolean;
  setupMissing!: string[];
  accounts!: Accounts;
  schedule!: Schedule;
  library!: CartLibrary;
  studio!: Studio;
  private unfollow: (() => void) | null = null;

  constructor(readonly options: WorldOptions) {
    // A demo on real time starts at a weekday morning and runs from there.
    this.clock = options.clock === null && options.seed === 'demo' ? new Clock(demoMorning(Date.now()), true) : new Clock(options.clock);
    this.hub = new EventHub({
      snapshot: (principal) => this.snapshot(principal),
      resolve: (credential) => {
        const who = this.accounts.resolve(credential);
        return typeof who === 'string' ? null : who;
      },
      misbehave: this.misbehave,
      keepAliveMs: options.keepAliveMs,
    });
    this.reseed(options.seed);
  }

  reseed(name: SeedName): void {
    const now = this.clock.now();
    const seeded = seed(name, now);
    this.seedName = name;
    this.zone = seeded.zone;
    this.zoneSet = seeded.zone_set;
    this.setupMissing = seeded.setup_missing;
    this.schedule = new Schedule(seeded.zone, seeded.shows);
    this.library = new CartLibrary(seeded.banks, seeded.carts);
    this.accounts = new Accounts(seeded.accounts, this.options.key, this.clock, seeded.studio.station);
    this.studio = new Studio(seeded.studio, this.schedule, this.library, this.clock, new Prng(name), name, timeRules);
    this.unfollow?.();
    this.unfollow = this.studio.onChange(() => this.hub.push());
  }

  snapshot(principal: Principal): Record<string, unknown> {
    return snapshot(this.studio, (show) => mayChangeStep(principal, show));
  }

  // One beat of the station: the studio catches up with the clock and every
  // stream gets a fresh snapshot, whether or not anything changed.
  beat(): void {
    this.studio.advance();
    this.hub.push();
  }

  close(): void {
    this.hub.close();
  }
}
