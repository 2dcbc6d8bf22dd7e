#pragma once
// The few file steps that the station book, its key files and the update
// memory are built from, with the system's own description of a failure.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwell {

// The system's description of an error number ("Permission denied").
std::string error_text(int error);

// The whole content of a file, or the error number of the failure.
std::expected<std::string, int> read_file(const std::filesystem::path& path);

// Writes all of text, resuming after short writes and interruptions; the
// error number on failure.
std::expected<void, int> write_all(int fd, std::string_view text);

// Makes the creations, renames and removals inside a folder survive a crash
// of the machine. A failure only weakens that promise, so it is not reported.
void sync_folder(const std::filesystem::path& folder);

}  // namespace tarnwell
