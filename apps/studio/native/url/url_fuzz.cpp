// A libFuzzer target for the WHATWG URL parser and the station address
// rules built on it. The standard promises that a URL's serialization parses
// to itself; the rules promise that an address they clean passes them again
// unchanged, and that its host is one they judged.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz.h"
#include "station/address.h"
#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  using fuzz::require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto parsed = url::parse(input)) {
    const std::string href = parsed->href();
    auto again = url::parse(href);
    require(again.has_value(), "a serialized URL parses");
    require(again->href() == href, "a serialized URL parses to itself");
    (void)parsed->origin();
  }
  (void)url::domain_to_ascii(input);
  (void)url::domain_to_ascii(input, true);

  if (auto cleaned = clean_url(input)) {
    require(allowed(*cleaned), "a cleaned address is allowed");
    require(clean_url(*cleaned) == *cleaned, "a cleaned address cleans to itself");
    auto parsed = url::parse(*cleaned);
    require(parsed && parsed->host && (parsed->scheme == "https" || is_nearby(*parsed->host)),
            "plain http goes only to nearby hosts");
  }
  return 0;
}
