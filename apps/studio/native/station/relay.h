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

// Whether a path (with its query) may be relayed to the station.
bool clean_path(std::string_view path);

// The request body from the call's payload: raw bytes as they are, or from
// JSON: null is no body, an array of byte values those bytes, any other
// value its compact text.
std::expected<std::string, std::string> request_bytes(std::string_view payload, bool is_json);

// The standard reason phrase of a status, or empty text.
std::string_view status_text(int status);

// Relays one request of the page (station_fetch): checks it against the
// current station and the path rules, sends it with the key attached, and
// answers the response head while the body streams to the request's channel.
Answer relay(Request& request, App& app);

}  // namespace tarnwell
