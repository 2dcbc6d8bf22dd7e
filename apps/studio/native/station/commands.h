#pragma once
// The commands of talking to a station: the relay (station_fetch,
// station_stop), testing a key, signing in with a password or an e-mailed
// code, and leaving the window's station or a station of the book.

#include "registry.h"

namespace tarnwell {

void add_station_commands(Registry& registry);

}  // namespace tarnwell
