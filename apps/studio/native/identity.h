#pragma once
// The program's identity, fixed when it is built.

#include <string_view>

namespace tarnwell {

inline constexpr std::string_view package_name = "tarnwell-studio";
inline constexpr std::string_view app_version = "1.1.0";
// Names the per-user configuration and data folders.
inline constexpr std::string_view app_identifier = "org.tarnwell.studio";

}  // namespace tarnwell
