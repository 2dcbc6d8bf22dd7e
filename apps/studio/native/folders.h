#pragma once
// The per-user folders of the program, named after the application
// identifier under the desktop's configuration and data folders.

#include <filesystem>

namespace tarnwell {

std::filesystem::path user_config_dir();
std::filesystem::path user_data_dir();

}  // namespace tarnwell
