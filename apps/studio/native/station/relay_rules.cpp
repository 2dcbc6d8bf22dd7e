#include "station/relay_rules.h"

#include "command.h"
#include "json_reader.h"
#include "url/url.h"

namespace tarnwell {

namespace {

// Control characters and white space of every kind, which a path must not hold.
bool refused_in_path(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes UTF-8 leniently: a byte that starts no valid sequence stands for
// itself, and so does a lead byte whose sequence is cut short, so that no
// byte (a NUL, a line break) is ever taken as part of another's sequence.
template <class Visit>
void each_code_point(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
    if (i + length > text.size()) length = 1;
    for (std::size_t j = 1; j < length; ++j) {
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) length = 1;
    }
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t j = 1; j < length; ++j) c = (c << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
    visit(c);
    i += length;
  }
}

// What the path must not hold as it is written, nor once a router has
// decoded it: a step up, a backslash that some routers take for a slash,
// and control characters and white space.
bool safe_as_written(std::string_view path) {
  if (path.find("..") != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
  bool refused = false;
  each_code_point(path, [&](char32_t c) { refused = refused || refused_in_path(c); });
  return !refused;
}

}  // namespace

bool clean_path(std::string_view path) {
  if (path == "/health") return true;
  if (!path.starts_with("/api/") || path.find('#') != std::string_view::npos || !safe_as_written(path)) return false;
  // A router may decode the path before it splits it into segments, so the
  // decoded path is held to the same rules, and may not have an empty
  // segment either ("//"), which some routers drop and others read as the
  // top. The query is the station's to read and is passed on as it is.
  std::string decoded = url::percent_decode(path.substr(0, path.find('?')));
  return safe_as_written(decoded) && decoded.find("//") == std::string::npos;
}

std::expected<std::string, std::string> request_bytes(std::string_view payload, bool is_json) {
  if (!is_json) return std::string(payload);
  auto value = read_json(payload);
  if (!value) return std::unexpected("the request body is not JSON");
  if (value->is_null()) return std::string();
  if (value->is_array()) {
    std::string bytes;
    bytes.reserve(value->size());
    for (const auto& element : *value) {
      if (!element.is_number_integer() || element.get<std::int64_t>() < 0 || element.get<std::int64_t>() > 255) {
        return std::unexpected("a request body that is not bytes");
      }
      bytes += static_cast<char>(element.get<int>());
    }
    return bytes;
  }
  return value->dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarnwell
