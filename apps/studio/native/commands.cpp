// The one list of every command the interface can call: each module adds the
// table of its own commands, from its own commands.cpp.

#include "book/commands.h"
#include "calendar/commands.h"
#include "open/commands.h"
#include "registry.h"
#include "station/commands.h"
#include "update/commands.h"

namespace tarnwell {

Registry make_registry() {
  Registry registry;
  add_book_commands(registry);
  add_calendar_commands(registry);
  add_open_commands(registry);
  add_station_commands(registry);
  add_update_commands(registry);
  return registry;
}

}  // namespace tarnwell
