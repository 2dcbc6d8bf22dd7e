#pragma once
// Base64 (the standard alphabet, with padding), for bytes carried in JSON.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

std::string base64_encode(std::string_view bytes);
// Nothing when the text is not Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tarnwell
