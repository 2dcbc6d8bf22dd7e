/*
 * Scans the arguments after the program's name for an exact version flag, treating null entries as
 * empty.
 */
#include "version_query.h"

#include <string_view>

namespace tarnwell {

bool asks_version(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i] ? argv[i] : "";
    if (argument == "--version" || argument == "-V") return true;
  }
  return false;
}

}  // namespace tarnwell
