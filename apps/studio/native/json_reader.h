#pragma once
// The one reader of JSON that comes from outside the program: a station's
// answer, a page's arguments and bodies, the book and update files, the
// update server's manifest, the lines of tarnwell-invoke. Each of them is
// refused past one depth, so that no reader, and nothing that later copies,
// compares or writes what was read, recurses deep enough to run out of stack.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "command.h"

namespace tarnwell {

// Deeper than any document the program reads or writes, and shallow enough
// for every recursive step over a value to stay well within a thread's stack.
inline constexpr std::size_t json_depth_limit = 128;

// The value of JSON text, or why it is not one: text that is not JSON, or
// arrays and objects nested more than json_depth_limit deep.
std::expected<Json, std::string> read_json(std::string_view text);

}  // namespace tarnwell
