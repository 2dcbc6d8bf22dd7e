/*
 * Judges a station address as the user typed it: trims it, drops trailing slashes, parses it with
 * the URL parser, and refuses it with one of three sentences unless it is bare http or https with
 * a host and nothing else. Plain http passes only when is_nearby places the parsed host on
 * loopback, a private or link-local range, the shared address space, or the name localhost. What
 * it gives back is the trimmed text, not the parser's form, and allowed is just clean_url's
 * success.
 */
#include "station/address.h"

#include <optional>

#include "text.h"

namespace tarnwell {

namespace {

std::string not_an_address() {
  return "The address starts with http:// or https://, like https://" + std::string(example_host);
}

std::string not_only_the_station() {
  return "The address is only the station's, like https://" + std::string(example_host) +
         ", with no path.";
}

std::string plain_http_far_away() {
  return "Plain http:// is only for this computer and private networks, like "
         "http://192.168.1.20:8080. For a station on the internet, use https://, like https://" +
         std::string(example_host) + ".";
}

bool within(std::uint32_t address, std::uint32_t network, int prefix) {
  // A prefix of 0 is handled apart because shifting a 32-bit value by 32 is undefined; prefix 12
  // gives the mask 0xFFF00000, so only the top 12 bits are compared with the network.
  std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (address & mask) == network;
}

bool nearby_ipv4(std::uint32_t address) {
  return within(address, 0x7F000000, 8) ||   // 127.0.0.0/8, loopback
         within(address, 0x0A000000, 8) ||   // 10.0.0.0/8
         within(address, 0xAC100000, 12) ||  // 172.16.0.0/12
         within(address, 0xC0A80000, 16) ||  // 192.168.0.0/16
         within(address, 0xA9FE0000, 16) ||  // 169.254.0.0/16, link-local
         within(address, 0x64400000, 10);    // 100.64.0.0/10, shared address space
}

bool nearby_ipv6(const std::array<std::uint16_t, 8>& pieces) {
  // The first five pieces are zero both for ::1 and for an IPv4-mapped address, so the test is
  // shared by the two cases below.
  bool leading_zeros = pieces[0] == 0 && pieces[1] == 0 && pieces[2] == 0 && pieces[3] == 0 &&
                       pieces[4] == 0;
  if (leading_zeros && pieces[5] == 0 && pieces[6] == 0 && pieces[7] == 1) return true;  // ::1
  if ((pieces[0] & 0xFE00) == 0xFC00) return true;  // fc00::/7, unique local
  if ((pieces[0] & 0xFFC0) == 0xFE80) return true;  // fe80::/10, link-local
  if (leading_zeros && pieces[5] == 0xFFFF) {       // ::ffff:a.b.c.d
    // The last two pieces hold the mapped IPv4 address, high half first, so the embedded address
    // is judged by the IPv4 ranges.
    return nearby_ipv4(std::uint32_t{pieces[6]} << 16 | pieces[7]);
  }
  return false;
}

}  // namespace

bool is_nearby(const url::Host& host) {
  switch (host.kind) {
    // The parser has already lower-cased the name.
    case url::HostKind::Domain: return host.text == "localhost";
    case url::HostKind::IPv4: return nearby_ipv4(host.ipv4);
    case url::HostKind::IPv6: return nearby_ipv6(host.ipv6);
    case url::HostKind::Opaque:
    case url::HostKind::Empty: return false;
  }
  // Reached only for a kind value outside the enumerators; it keeps every path returning a value.
  return false;
}

std::expected<std::string, std::string> clean_url(std::string_view text) {
  // White space before a trailing "/" goes too, so that a cleaned address
  // cleans to itself and the book never keeps a station under a name with
  // a space at its end.
  std::string_view address = trim_white_space(text);
  while (address.ends_with('/')) address = trim_white_space(address.substr(0, address.size() - 1));
  auto parsed = url::parse(address);
  if (!parsed) return std::unexpected(not_an_address());
  bool web = parsed->scheme == "https" || parsed->scheme == "http";
  // A URL that parses with another scheme lands here, not on the first sentence. An empty query or
  // fragment still counts, since only their presence is tested, and the parser gives a host with
  // no path the pathname "/", so anything else means a path was typed.
  if (!web || !parsed->host || !parsed->username.empty() || !parsed->password.empty() ||
      parsed->query || parsed->fragment || parsed->pathname() != "/") {
    return std::unexpected(not_only_the_station());
  }
  if (parsed->scheme == "http" && !is_nearby(*parsed->host)) {
    return std::unexpected(plain_http_far_away());
  }
  // The trimmed input byte for byte; letter case and an explicit port stay as typed.
  return std::string(address);
}

bool allowed(std::string_view address) {
  return clean_url(address).has_value();
}

}  // namespace tarnwell
