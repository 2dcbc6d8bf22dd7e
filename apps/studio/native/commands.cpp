// The one list of every command the interface can call.

#include "book/commands.h"
#include "calendar/file.h"
#include "open/commands.h"
#include "registry.h"
#include "station/relay.h"
#include "station/sign_in.h"
#include "update/engine.h"

namespace tarnwell {

Registry make_registry() {
  Registry registry;
  add_book_commands(registry);
  add_calendar_commands(registry);
  add_open_commands(registry);
  add_relay_commands(registry);
  add_sign_in_commands(registry);
  add_update_commands(registry);
  return registry;
}

}  // namespace tarnwell
