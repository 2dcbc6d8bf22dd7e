#pragma once
// What the parts of the URL parser share among themselves; not for users of
// url.h.

#include "url/url.h"

#include <string>
#include <string_view>

namespace tarnwell::url::detail {

// The standard's percent-encode sets. Each contains every byte of a non-ASCII
// code point, which is why encoding byte by byte gives the same result as
// encoding UTF-8 code point by code point.
enum class EncodeSet : uint8_t {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
};

// Appends c to out, as "%XX" when the set contains it.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

bool is_valid_utf8(std::string_view bytes);
// Replaces each ill-formed sequence with U+FFFD the way the Encoding
// standard's UTF-8 decoder does: one replacement per maximal bad subpart.
std::string repair_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);
// The code points of text that is_valid_utf8 accepts.
std::u32string decode_utf8(std::string_view valid_utf8);

// Punycode as RFC 3492 defines it, without the "xn--" prefix. Decoding fails
// on anything that is not an exact encoding of Unicode scalar values.
std::optional<std::u32string> punycode_decode(std::string_view input);
std::optional<std::string> punycode_encode(std::u32string_view input);

bool is_special_scheme(std::string_view scheme);

// The host parser; is_opaque is true for URLs whose scheme is not special.
std::optional<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace tarnwell::url::detail
