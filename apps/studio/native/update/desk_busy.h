#pragma once
// The desk-busy check, asked before the program replaces itself: an update
// or a rollback waits while the current station has strips open on its desk.

#include <optional>
#include <string>
#include <string_view>

#include "app.h"

namespace tarnwell {

// The phrase of the desk-busy check for a studio view, or nothing when no
// strip is open (or the view cannot be read as desk facts).
std::optional<std::string> strips_open(std::string_view studio_view);

// A sentence when the current station's desk has strips open, else nothing.
// Never fails: a station that cannot be asked counts as not busy.
std::optional<std::string> desk_busy(App& app);

}  // namespace tarnwell
