#pragma once
// Commands that only the probe build of the program carries, so that
// end-to-end tests can exercise the bridge itself (a progress channel, a
// page going away) without a station. The program users run never has them.

#include "registry.h"
#include "update/settings.h"

namespace tarnwell {

void add_probe_commands(Registry& registry);

// The update settings of the probe build. An end-to-end test names its own
// loopback update server, the key it signed its packages with and the
// version the program should take itself for in TARNWELL_PROBE_UPDATE_ENDPOINT,
// TARNWELL_PROBE_UPDATE_PUBKEY and TARNWELL_PROBE_UPDATE_VERSION; each one
// left unset keeps the built-in value. The engine still refuses plain http
// to anything but this computer. The program users run is built without
// this file, so nothing at run time can point it at another server or key.
UpdateSettings probe_update_settings();

}  // namespace tarnwell
