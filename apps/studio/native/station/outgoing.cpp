#include "station/outgoing.h"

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

std::expected<net::Outgoing, std::string> outgoing(std::string_view address, ToStation request) {
  auto origin = origin_of(address);
  if (!origin) return std::unexpected(origin.error());
  net::Outgoing built;
  built.method = std::move(request.method);
  built.url = *origin + request.path;
  built.headers.push_back("Authorization: Bearer " + request.bearer);
  if (request.content_type) built.headers.push_back("Content-Type: " + *request.content_type);
  built.body = std::move(request.body);
  built.time_limit = request.time_limit;
  return built;
}

bool sign_in_ended(const net::Head& head) {
  if (head.status < 300 || head.status > 399) return false;
  auto location = head.header("location");
  return location && visible_ascii(*location) && location->find("/login") != std::string::npos;
}

}  // namespace tarnwell
