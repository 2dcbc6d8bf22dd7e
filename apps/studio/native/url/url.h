#pragma once
// URLs as the WHATWG URL standard parses them, so that the studio reads a
// station address exactly the way its web interface and a browser read it.
//
// Nothing here throws: a URL or host that cannot be parsed is an empty
// std::optional. Input is UTF-8; bytes that are not valid UTF-8 are read as
// U+FFFD, as a browser decoding the same bytes would.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwell::url {

enum class HostKind {
  Domain,  // an ASCII domain after IDNA processing, e.g. "xn--fa-hia.example"
  IPv4,
  IPv6,
  Opaque,  // the host of a URL whose scheme is not special, kept percent-encoded
  Empty,   // "file:///x", or "sc://" with nothing between the slashes
};

struct Host {
  HostKind kind = HostKind::Empty;
  // The host as the URL serializes it, which is also the name to resolve or
  // connect to: "127.0.0.1" for "0x7f.1", "[::1]" for IPv6 (with brackets;
  // address() drops them for a socket call).
  std::string text;
  uint32_t ipv4 = 0;                // kind == IPv4; 127.0.0.1 is 0x7f000001
  std::array<uint16_t, 8> ipv6{};   // kind == IPv6; the eight 16-bit pieces as written

  // The text without the brackets of an IPv6 address.
  std::string_view address() const;

  friend bool operator==(const Host&, const Host&) = default;
};

struct Url {
  std::string scheme;  // lowercase, without the ':'
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<uint16_t> port;  // empty when absent or the scheme's default
  // The path: a list of segments, or the single opaque string of a URL such
  // as "mailto:someone@example.com" that has no hierarchy.
  std::variant<std::vector<std::string>, std::string> path;
  std::optional<std::string> query;     // without the '?'
  std::optional<std::string> fragment;  // without the '#'

  // http, https, ws, wss, ftp and file: the schemes with a host and a
  // hierarchical path in every URL.
  bool special() const;
  bool has_opaque_path() const;

  // The serializations and parts a browser's URL object reports under the
  // same names (host_text is its "host", port_text its "port").
  std::string href() const;
  std::string origin() const;  // "scheme://host[:port]", or "null" when opaque
  std::string protocol() const;
  std::string host_text() const;
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// Parses input, resolving it against base when it is relative.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The standard's "percent-decode": each "%" followed by two hex digits
// becomes the byte they name; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

// The port a scheme uses when a URL names none: 80 for http and ws, 443 for
// https and wss, 21 for ftp; nothing for other schemes.
std::optional<uint16_t> default_port(std::string_view scheme);

// The standard's "domain to ASCII": UTS #46 processing with libidn2 for the
// Unicode mapping. With be_strict the result must also be a valid DNS name
// (letters, digits and hyphens, labels of 1 to 63, at most 253 in all).
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace tarnwell::url
