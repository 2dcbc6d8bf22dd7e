#pragma once
// The update settings: where the update server publishes its manifest and
// the key every package must be signed with. The program takes them from
// the build; tests make their own, so nothing at run time can point a
// built program at another server or key.

#include <chrono>
#include <string>

namespace tarnwell {

struct UpdateSettings {
  // The manifest's address, https://HOST/updates/latest.json; empty in a
  // build that does not update itself.
  std::string endpoint;
  // The minisign public key file, as Base64 of its two lines.
  std::string public_key;
  // The version that is running.
  std::string current_version;
  // A download that receives nothing for this long is given up.
  std::chrono::milliseconds stall_limit = std::chrono::seconds(60);
};

// The settings this program was built with.
UpdateSettings built_in_update_settings();

}  // namespace tarnwell
