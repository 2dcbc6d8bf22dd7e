#pragma once
// Opening links in the user's own browser, never inside the app's window.

#include <string>
#include <string_view>

#include "command.h"
#include "registry.h"

namespace tarnwell {

// Checks the address and hands it to the desktop's standard opener, found on
// the search path as `opener`. Answers null at once; whether the browser then
// manages to show the page is not reported.
Answer open_link(std::string_view url, const char* opener = "xdg-open");

void add_open_commands(Registry& registry);

}  // namespace tarnwell
