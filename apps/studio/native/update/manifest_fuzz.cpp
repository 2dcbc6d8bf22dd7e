// A libFuzzer target for the reading of the update server's manifest and
// its dates. Whatever the server sends, the answer is a release whose
// package can be fetched safely, or one sentence of the kinds the check
// gives.

#include <cstdint>
#include <string_view>

#include "fuzz.h"
#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  using fuzz::require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> platforms = platform_names();

  auto release = read_manifest(text, platforms);
  if (release) {
    require(parse_version(release->version).has_value(), "the version on offer is a semantic version");
    require(release->url.starts_with("https://") || release->url.starts_with("http://"),
            "the package is fetched over the web");
    require(secure_address(release->url, "package address") == release->url, "the package address is as checked");
  } else {
    const auto& why = release.error();
    require(why.starts_with("failed to deserialize update response: ") || why.starts_with("the platform `") ||
                why.starts_with("None of the fallback platforms `") || why.starts_with("the package address "),
            "a refused manifest answers one of its sentences");
  }
  if (auto seconds = rfc3339_seconds(text)) require(text.size() >= 20, "a date and time is written whole");
  return 0;
}
