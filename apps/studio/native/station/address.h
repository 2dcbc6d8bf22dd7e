#pragma once
// The address rules: the one check of a station address that every command
// taking one uses. An address is http or https, the station's own (no path,
// no query, no user), and plain http only to this computer or a private
// network.

#include <cstdint>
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

// Where the HTTP client must connect for a station address. The rules judge
// the host as the WHATWG parser reads it, while the address keeps the user's
// text; an HTTP client that parsed that text itself could reach another host
// ("http://0x7f.1" is 127.0.0.1 to the parser). The relay pins its
// connections to this endpoint so that the host judged is the host reached.
struct Endpoint {
  // The host as the parser serializes it: "127.0.0.1", "[::1]" (IPv6 in
  // brackets, as CURLOPT_CONNECT_TO and CURLOPT_RESOLVE take it), or an
  // ASCII domain name.
  std::string host;
  // The port the address names, or its scheme's own.
  std::uint16_t port = 0;

  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The endpoint of an address that passes the rules, or the rule's sentence.
std::expected<Endpoint, std::string> endpoint_of(std::string_view address);

}  // namespace tarnwell
