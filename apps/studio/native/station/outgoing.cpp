/*
 * Builds every request that goes to a station and recognises the redirect a station sends when a
 * sign-in has ended. outgoing reduces the address to the parser's origin, refuses a bad method or
 * a control character in path, bearer or media type, and only then assembles the request.
 */
#include "station/outgoing.h"

#include <algorithm>

#include "station/address.h"
#include "text.h"
#include "url/url.h"

namespace tarnwell {

std::expected<std::string, std::string> origin_of(std::string_view address) {
  auto cleaned = clean_url(address);
  if (!cleaned) return std::unexpected(cleaned.error());
  // The cleaned address passed the rules, so the parser reads it.
  return url::parse(*cleaned)->origin();
}

bool method_token(std::string_view method) {
  constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
  // Empty is refused, and so is any byte, space included, that is neither a letter, a digit nor
  // one of these marks.
  return !method.empty() && std::ranges::all_of(method, [&](char c) {
    bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    return alphanumeric || marks.find(c) != std::string_view::npos;
  });
}

std::expected<net::Outgoing, std::string> outgoing(std::string_view address, ToStation request) {
  auto origin = origin_of(address);
  if (!origin) return std::unexpected(origin.error());
  if (!method_token(request.method)) return std::unexpected("not a method: " + request.method);
  if (has_control_character(request.path)) return std::unexpected("not a station path: " + request.path);
  if (has_control_character(request.bearer)) return std::unexpected(std::string(unsendable_key));
  if (request.content_type && has_control_character(*request.content_type)) {
    return std::unexpected("not a content type: " + *request.content_type);
  }
  net::Outgoing built;
  built.method = std::move(request.method);
  // The path is appended as given, so it must begin with "/" to stay on the origin.
  built.url = *origin + request.path;
  built.headers.push_back("Authorization: Bearer " + request.bearer);
  if (request.content_type) built.headers.push_back("Content-Type: " + *request.content_type);
  built.body = std::move(request.body);
  built.time_limit = request.time_limit;
  return built;
}

bool sign_in_ended(const net::Head& head) {
  // Both ends count: 300 and 399 are redirects, 299 and 400 are not.
  if (head.status < 300 || head.status > 399) return false;
  auto location = head.header("location");
  // The match is case-sensitive, so "/Login" does not count.
  return location && visible_ascii(*location) && location->find("/login") != std::string::npos;
}

}  // namespace tarnwell
