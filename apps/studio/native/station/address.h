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

// Where requests for a station address go: its origin as the WHATWG parser
// writes it ("http://127.0.0.1:9000" for "http://127.1:9000"). The rules
// judge the host as the parser reads it, while the address keeps the user's
// text; an HTTP client that parsed that text itself could reach another host
// ("http://0x7f.1" is 127.0.0.1 to the parser), and text after the host that
// the parser reads as the empty path ("/.", "/%2e") must not reach the
// station's path. The parser's origin leaves no room for either.
std::expected<std::string, std::string> origin_of(std::string_view address);

}  // namespace tarnwell
