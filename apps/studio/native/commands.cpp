// The one list of every command the interface can call.

#include "calendar.h"
#include "open.h"
#include "registry.h"

namespace tarnwell {

Registry make_registry() {
  Registry registry;
  add_calendar_commands(registry);
  add_open_commands(registry);
  return registry;
}

}  // namespace tarnwell
