#pragma once
// The rules the relay holds a page's request to before anything goes to the
// station: the paths it may reach there, and the body as bytes.

#include <expected>
#include <string>
#include <string_view>

namespace tarnwell {

// Whether a path (with its query) may be relayed to the station: "/health",
// or a path under "/api/" that no router could read, decoded or not, as
// another path.
bool clean_path(std::string_view path);

// The request body from the call's payload: raw bytes as they are, or from
// JSON: null is no body, an array of byte values those bytes, any other
// value its compact text.
std::expected<std::string, std::string> request_bytes(std::string_view payload, bool is_json);

}  // namespace tarnwell
