#pragma once
// The address rules: the one check of a station address that every command
// taking one uses. An address is http or https, the station's own (no path,
// no query, no user), and plain http only to this computer or a private
// network.

#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace tarnwell {

// The station host the rule sentences show as an example.
inline constexpr std::string_view example_host = "station.example.org";

// The cleaned address, or the sentence that refuses it. The cleaned address
// is the text as the user typed it, trimmed and without trailing "/", byte
// for byte: the book and the secret store find a station by that text.
std::expected<std::string, std::string> clean_url(std::string_view text);

// True exactly when the address passes the rules.
bool allowed(std::string_view address);

// Whether a host is on this computer or a private network.
bool is_nearby(const url::Host& host);

}  // namespace tarnwell
