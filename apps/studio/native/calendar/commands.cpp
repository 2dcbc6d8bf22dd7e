/*
 * Registers the two calendar commands: each declares its string arguments, runs as Runs::Main, and
 * passes those arguments to calendar_read or calendar_save, returning that call's answer
 * unchanged.
 */
#include "calendar/commands.h"

#include <string>

#include "calendar/file.h"

namespace tarnwell {

void add_calendar_commands(Registry& registry) {
  registry.add({"calendar_read", {{"path", Arg::String}}, Runs::Main, [](Request& request, App&) {
                  return calendar_read(request.args["path"].get_ref<const std::string&>());
                }});
  registry.add({"calendar_save", {{"name", Arg::String}, {"text", Arg::String}}, Runs::Main,
                [](Request& request, App&) {
                  // Argument order matters here: calendar_save takes the file name first, then the
                  // text.
                  return calendar_save(request.args["name"].get_ref<const std::string&>(),
                                       request.args["text"].get_ref<const std::string&>());
                }});
}

}  // namespace tarnwell
