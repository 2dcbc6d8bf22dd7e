#pragma once
// Calendar files on the computer: reading one the user points at, to import
// its events, and saving one the station sent into the downloads folder.
// Neither parses iCalendar; both only check that the text begins like one.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "command.h"

namespace tarnwell {

// The largest file calendar_read accepts, and the largest text calendar_save
// writes.
inline constexpr std::size_t calendar_read_limit = 1024 * 1024;
inline constexpr std::size_t calendar_save_limit = 8 * 1024 * 1024;

// The answer of calendar_read.
struct CalendarFile {
  std::string name;  // the last component of the path as the user gave it
  std::string text;  // the file's whole content, byte-order mark and all
};

Json to_json(const CalendarFile& file);

// True when the text, after any byte-order marks and then any white space,
// begins with BEGIN:VCALENDAR in any ASCII case.
bool is_calendar(std::string_view text);

// Reads the calendar file at a path already expanded, resolved and checked
// for its .ics name. The failure is the sentence the user reads.
std::expected<std::string, std::string> read_at(const std::filesystem::path& path);

// Writes the text as a new file in the folder, made if missing, under the
// name or the first free "{stem} ({n}).ics", and answers the file's path. The
// failure is a lower-case phrase the interface puts into its own sentence.
std::expected<std::filesystem::path, std::string> save_in(const std::filesystem::path& folder,
                                                          std::string_view name,
                                                          std::string_view text);

// The two commands' work, as the interface calls them.
Answer calendar_read(std::string_view path);
Answer calendar_save(std::string_view name, std::string_view text);

}  // namespace tarnwell
