// A libFuzzer target for the request body of a relayed request given as
// JSON. Whatever the page sends, the answer is bytes or one of the
// sentences, and JSON text that is sent reads back as the value it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz.h"
#include "json_reader.h"
#include "station/relay_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  using fuzz::require;
  const std::string_view payload(reinterpret_cast<const char*>(data), size);

  require(request_bytes(payload, false) == std::string(payload), "raw bytes are sent as they are");
  auto bytes = request_bytes(payload, true);
  auto value = read_json(payload);
  if (!bytes) {
    require(bytes.error() == "the request body is not JSON" || bytes.error() == "a request body that is not bytes",
            "a refused body answers one of its sentences");
    require(bytes.error() != "the request body is not JSON" || !value, "only what is not JSON is refused as such");
    return 0;
  }
  require(value.has_value(), "a body taken as JSON is JSON");
  if (value->is_null()) {
    require(bytes->empty(), "null is no body");
  } else if (value->is_array()) {
    require(bytes->size() == value->size(), "an array gives one byte for each value");
  } else {
    auto sent = read_json(*bytes);
    require(sent.has_value(), "the text sent is JSON");
    require(*sent == *value, "the text sent reads back as the value given");
  }
  return 0;
}
