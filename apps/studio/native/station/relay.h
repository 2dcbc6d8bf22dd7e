#pragma once
// The station request relay: every request of the interface reaches the
// current station with its key attached, and the answer's body streams back
// to the page on a progress channel as it arrives.

#include <optional>
#include <string>
#include <string_view>

#include "app.h"
#include "command.h"

namespace tarnwell {

// A relay header's value, present only when made of visible ASCII and tabs.
std::optional<std::string> header(const Headers& headers, std::string_view name);

// The standard reason phrase of a status, or empty text.
std::string_view status_text(int status);

// Relays one request of the page (station_fetch): checks it against the
// current station and the path rules, sends it with the key attached, and
// answers the response head while the body streams to the request's channel.
Answer relay(Request& request, App& app);

}  // namespace tarnwell
