#pragma once
// The update memory, updates.json in the app's data folder: which version's
// copy is kept for a rollback, and which version the user rolled back from.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tarnwell {

struct Memory {
  std::optional<std::string> previous;  // the version kept as previous.AppImage
  std::optional<std::string> skip;      // the version the user rolled back from

  friend bool operator==(const Memory&, const Memory&) = default;
};

inline constexpr std::string_view memory_file = "updates.json";
inline constexpr std::string_view memory_temporary = "updates.tmp";

// A missing, unreadable or malformed file, or a missing key, reads as null:
// the memory only ever offers a rollback, so forgetting is safe.
Memory read_memory(const std::filesystem::path& folder);

// Writes the whole file through updates.tmp, so a reader finds either the
// old memory or the new one.
std::expected<void, std::string> save_memory(const std::filesystem::path& folder, const Memory& memory);

}  // namespace tarnwell
