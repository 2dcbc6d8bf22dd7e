#include "json_reader.h"

namespace tarnwell {

std::expected<Json, std::string> read_json(std::string_view text) {
  // The parser itself keeps its nesting on the heap; the callback counts it
  // and, once it is too deep, drops the rest of the value unbuilt.
  bool too_deep = false;
  auto within_limit = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && static_cast<std::size_t>(depth) >= json_depth_limit) too_deep = true;
    return !too_deep;
  };
  Json value = Json::parse(text, within_limit, false);
  if (too_deep) return std::unexpected("nested more than " + std::to_string(json_depth_limit) + " deep");
  if (value.is_discarded()) return std::unexpected(std::string("not JSON"));
  return value;
}

}  // namespace tarnwell
