#pragma once
// The calendar commands: calendar_read reads a calendar file the user points
// at, calendar_save saves one the station sent into the downloads folder.

#include "registry.h"

namespace tarnwell {

void add_calendar_commands(Registry& registry);

}  // namespace tarnwell
