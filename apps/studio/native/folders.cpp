#include "folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "identity.h"

namespace tarnwell {

namespace {

std::filesystem::path home() {
  if (const char* value = std::getenv("HOME"); value && *value) return value;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// The desktop's base folder: the variable when it holds an absolute path,
// else the fallback under the home folder (relative values are ignored, as
// the desktop's base-directory rules say).
std::filesystem::path base(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return home() / fallback;
}

}  // namespace

std::filesystem::path user_config_dir() {
  return base("XDG_CONFIG_HOME", ".config") / app_identifier;
}

std::filesystem::path user_data_dir() {
  return base("XDG_DATA_HOME", ".local/share") / app_identifier;
}

}  // namespace tarnwell
