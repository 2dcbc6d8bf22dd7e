#pragma once
// The book commands: the interface lists the station book, switches the
// window to another station, renames a station, notes what it saw of the
// current one, asks which station the window is on and which to offer for
// signing in again, and keeps a station key the user entered.

#include "registry.h"

namespace tarnwell {

void add_book_commands(Registry& registry);

}  // namespace tarnwell
