#pragma once
// The running AppImage and the file steps that replace it. A new file is
// always written whole beside the AppImage, in the same folder and so on the
// same file system, and then renamed over it in one step: the AppImage path
// holds the old file or the new one, never a half-written one.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

// The running AppImage, when the program runs as one: the path the AppImage
// runtime puts into APPIMAGE, when it is absolute and names a regular file,
// with symbolic links resolved so that the file itself is replaced.
std::optional<std::filesystem::path> running_appimage();

// The file next to `file` with its extension replaced, never `file` itself.
std::filesystem::path beside(const std::filesystem::path& file, std::string_view extension);

// A file's permission bits, or the error number.
std::expected<mode_t, int> permissions_of(const std::filesystem::path& file);

// Writes bytes to a new file with the given permissions and flushes it to
// the disk; a partial file is removed. The error number on failure.
std::expected<void, int> write_whole(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Copies a file to a new one with the given permissions, flushed to the
// disk; a partial copy is removed. The error number on failure.
std::expected<void, int> copy_whole(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode);

// Puts the package in place of the AppImage with the AppImage's permissions,
// through a file beside it with the extension "update". On failure the
// AppImage is untouched and the sentence says why.
std::expected<void, std::string> replace_appimage(const std::filesystem::path& appimage, std::string_view package);

}  // namespace tarnwell
