#include "update/settings.h"

#include "identity.h"

// The build defines both; a build without them does not update itself.
#ifndef TARNWELL_UPDATE_ENDPOINT
#define TARNWELL_UPDATE_ENDPOINT ""
#endif
#ifndef TARNWELL_UPDATE_PUBKEY
#define TARNWELL_UPDATE_PUBKEY ""
#endif

namespace tarnwell {

UpdateSettings built_in_update_settings() {
  return {TARNWELL_UPDATE_ENDPOINT, TARNWELL_UPDATE_PUBKEY, std::string(app_version)};
}

}  // namespace tarnwell
