// Percent-encoding and UTF-8 repair: the byte-level work under the parser.

#include "url/detail.h"

#include <array>

namespace tarnwell::url::detail {
namespace {

// Each EncodeSet enumerator selects one bit, so one byte of the table records membership in every
// set.
constexpr uint8_t bit(EncodeSet set) { return uint8_t(1u << static_cast<unsigned>(set)); }

// One bit per set for each ASCII byte. Every set contains the C0 controls
// and everything above '~', and each larger set adds a few characters.
constexpr std::array<uint8_t, 128> make_encode_table() {
  std::array<uint8_t, 128> table{};
  auto add = [&](std::string_view chars, EncodeSet set) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= bit(set);
  };
  // C0 controls and 0x7f belong to every set. Bytes above 0x7f have no entry, and append_encoded
  // encodes them unconditionally.
  for (unsigned c = 0; c < 128; ++c) {
    if (c < 0x20 || c == 0x7f) {
      table[c] = bit(EncodeSet::C0Control) | bit(EncodeSet::Fragment) | bit(EncodeSet::Query) |
                 bit(EncodeSet::SpecialQuery) | bit(EncodeSet::Path) | bit(EncodeSet::Userinfo);
    }
  }
  // Fragment gets space, double quote, angle brackets and backtick. The four other sets get '#'
  // instead of the backtick. SpecialQuery adds the single quote, Path and Userinfo add '?',
  // backtick and braces, and Userinfo adds the rest.
  add(" \"<>`", EncodeSet::Fragment);
  for (EncodeSet set : {EncodeSet::Query, EncodeSet::SpecialQuery, EncodeSet::Path, EncodeSet::Userinfo}) {
    add(" \"#<>", set);
  }
  add("'", EncodeSet::SpecialQuery);
  for (EncodeSet set : {EncodeSet::Path, EncodeSet::Userinfo}) add("?`{}", set);
  add("/:;=@[\\]^|", EncodeSet::Userinfo);
  return table;
}

// Built at compile time, and indexed only by bytes below 0x80.
constexpr std::array<uint8_t, 128> kEncodeTable = make_encode_table();
constexpr char kHexUpper[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at bytes[i], or 0 with
// bad_length set to how many bytes form the maximal ill-formed subpart.
size_t utf8_sequence(std::string_view bytes, size_t i, size_t& bad_length) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) return 1;
  size_t need = 0;
  unsigned char low = 0x80, high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    need = 1;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    need = 2;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    need = 3;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // above U+10FFFF
  } else {
    // C0, C1, F5-FF and stray continuation bytes each form a one-byte ill-formed subpart.
    bad_length = 1;
    return 0;
  }
  size_t j = i + 1;
  for (size_t k = 0; k < need; ++k, ++j) {
    if (j >= bytes.size()) break;
    const auto c = static_cast<unsigned char>(bytes[j]);
    if (c < low || c > high) break;
    // Only the first continuation byte has the narrowed range. Every later one accepts 0x80-0xBF.
    low = 0x80;
    high = 0xbf;
  }
  // An early stop counts the lead byte plus the valid continuations seen. "\xe2\x82" at the end
  // gives bad_length 2. "\xe0\x80" gives 1, because 0x80 is below 0xA0, so that 0x80 is judged
  // again on its own.
  if (j - i == need + 1) return need + 1;
  bad_length = j - i;
  return 0;
}

}  // namespace

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  // Emits uppercase hex. In the Path set '#' becomes "%23", while the Fragment set copies it as
  // is.
  if (c >= 0x80 || (kEncodeTable[c] & bit(set))) {
    out += '%';
    out += kHexUpper[c >> 4];
    out += kHexUpper[c & 0xf];
  } else {
    out += static_cast<char>(c);
  }
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) append_encoded(out, static_cast<unsigned char>(c), set);
}

// Lets parse skip repair_utf8's copy when the input is already well-formed.
bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t bad = 0;
    const size_t n = utf8_sequence(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  // The slack covers some growth, since every ill-formed subpart, even one byte long, becomes
  // three bytes.
  out.reserve(bytes.size() + 8);
  for (size_t i = 0; i < bytes.size();) {
    size_t bad = 0;
    const size_t n = utf8_sequence(bytes, i, bad);
    if (n == 0) {
      // Writes one replacement sequence per maximal ill-formed subpart, then resumes right after
      // that subpart.
      out += "\xef\xbf\xbd";
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Picks 1 to 4 bytes by the size of cp. It expects a code point no greater than 0x10FFFF.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Takes each sequence length from the lead byte alone and never checks continuation bytes. Correct
// code points come out only for well-formed input, such as input is_valid_utf8 accepts or
// repair_utf8 returns.
std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1f) : length == 3 ? (lead & 0x0f) : (lead & 0x07);
    for (size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3f);
    }
    out += cp;
    i += length;
  }
  return out;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

}  // namespace tarnwell::url::detail

namespace tarnwell::url {

// A '%' not followed by two hex digits is copied literally, so "%zz" and a trailing "%4" pass
// through. Hex digits of either case are accepted, and the decoded bytes are not checked as UTF-8.
std::string percent_decode(std::string_view text) {
  using detail::hex_value;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tarnwell::url
