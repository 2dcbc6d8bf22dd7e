#pragma once
// Commands that only the probe build of the program carries, so that
// end-to-end tests can exercise the bridge itself (a progress channel, a
// page going away) without a station. The program users run never has them.

#include "registry.h"

namespace tarnwell {

void add_probe_commands(Registry& registry);

}  // namespace tarnwell
