/*
 * Byte-level checks on UTF-8 text: decode reads one well-formed code point, and trimming,
 * validation and lossy conversion walk the text through it, stopping, failing or replacing a byte
 * where it refuses; the two ASCII checks test single bytes.
 */
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tarnwell {

namespace {

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at text[at], with its length in bytes.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  std::size_t length;
  char32_t c;
  if (lead < 0x80) return std::pair{char32_t(lead), std::size_t(1)};
  // Lead bytes 0xC0, 0xC1 and 0xF5 and up are refused here, which already rules out every overlong
  // two-byte form.
  if (lead >= 0xC2 && lead <= 0xDF) { length = 2; c = lead & 0x1F; }
  else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; c = lead & 0x0F; }
  else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; c = lead & 0x07; }
  else return std::nullopt;
  // A sequence cut off by the end of the text is refused; callers keep at < text.size().
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    std::uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: lead 0xD0 then 0x80 gives (0x10 << 6) | 0 = 0x400.
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{c, length};
}

// The start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
  // Needs end >= 1; it steps back over at most three continuation bytes, so a longer run of them
  // yields a start that decode refuses.
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto point = decode(text, start);
    if (!point || !white_space(point->first)) break;
    start += point->second;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t at = previous_start(text, end);
    auto point = decode(text, at);
    // The decoded sequence must end exactly at end; a stray continuation byte or an invalid
    // sequence stops the trimming and is kept.
    if (!point || at + point->second != end || !white_space(point->first)) break;
    end = at;
  }
  return text.substr(start, end - start);
}

bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto point = decode(text, at);
    if (!point) return false;
    at += point->second;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    auto point = decode(bytes, at);
    if (!point) {
      // One byte is replaced per failure, so a truncated two-byte remnant becomes two U+FFFD and
      // the result can outgrow its reservation.
      text += "\xEF\xBF\xBD";
      ++at;
    } else {
      text += bytes.substr(at, point->second);
      at += point->second;
    }
  }
  return text;
}

bool visible_ascii(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Tab is the one byte below 0x20 let through; every byte from 0x80 up fails, so non-ASCII
    // UTF-8 is refused.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

bool has_control_character(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // Unlike visible_ascii, a tab counts here; bytes from 0x80 up never do.
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace tarnwell
