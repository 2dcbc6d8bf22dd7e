// A libFuzzer target for the path rules of the relay. A path they accept
// stays under the API whoever reads it: the URL parser, which takes "%2e"
// for a dot, or a router that decodes the path before it splits it.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz.h"
#include "station/relay_rules.h"
#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  using fuzz::require;
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  if (!clean_path(path)) return 0;
  if (path == "/health") return 0;

  require(path.starts_with("/api/"), "an accepted path is under the API");
  auto parsed = url::parse("http://station.example.org" + std::string(path));
  require(parsed.has_value(), "an accepted path makes an address");
  require(parsed->pathname().starts_with("/api/"), "the URL parser keeps an accepted path under the API");

  std::string decoded = url::percent_decode(path.substr(0, path.find('?')));
  require(decoded.starts_with("/api/"), "a decoded path is under the API");
  require(decoded.find("/..") == std::string::npos && decoded.find("//") == std::string::npos,
          "a decoded path steps neither up nor over an empty segment");
  require(decoded.find('\0') == std::string::npos, "a decoded path holds no NUL");
  return 0;
}
