#pragma once
// Private key files: where a station's key goes when the desktop secret store
// cannot take it. The folder is the owner's alone (mode 0700) and so is each
// file (mode 0600), from the first byte written.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwell {

// Makes the keys folder inside a book folder that exists, and closes it to
// everyone but the owner, also when an older version made it open; the
// system's description of a failure.
std::expected<void, std::string> make_keys_folder(const std::filesystem::path& keys);

// Puts the key into the file whole, replacing any older file in one step;
// the system's description of a failure.
std::expected<void, std::string> write_key_file(const std::filesystem::path& file,
                                                std::string_view key);

}  // namespace tarnwell
