// Domain to ASCII: UTS #46 ToASCII configured as the WHATWG URL standard
// configures it (non-transitional, CheckBidi and CheckJoiners on,
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength only when strict).
//
// libidn2 holds the Unicode data, but what it implements is IDNA2008 with
// the UTS #46 mapping in front, which differs from UTS #46 in ways a URL
// parser cannot accept:
//  - its non-transitional lookup also applies IDNA2008's repertoire, which
//    refuses symbols UTS #46 allows ("a†", emoji), and IDNA2008's hyphen
//    rules, which the standard switches off ("a†--", "-x");
//  - its transitional lookup skips those tests but rewrites the four
//    deviation characters (ß ς ZWNJ ZWJ) that non-transitional processing
//    keeps;
//  - it writes no "xn--" label longer than 63 octets, nor one whose ASCII
//    part holds anything but letters, digits and hyphens;
//  - its bidi rule leaves out the digit-mixing condition and misjudges a
//    right-to-left label that ends in combining marks.
// So a non-ASCII label is mapped by transitional lookup, in pieces, with the
// deviation characters and ASCII punctuation set aside behind placeholders;
// the joiner and bidi rules are then checked by a non-transitional lookup of
// the mapped label, and the missing parts of the bidi rule are added here.
// Pure ASCII labels never reach libidn2: for them UTS #46 is lowercasing.
//
// Two things this cannot check. A label holding a character that IDNA2008
// refuses and UTS #46 allows (a symbol, an emoji, U+0640 ARABIC TATWEEL)
// never reaches libidn2's joiner and bidi tests, so those rules go unchecked
// for it. And in a domain with a right-to-left label, the left-to-right
// labels are held only to the rule about leading digits.

#include "url/detail.h"

#include <idn2.h>

#include <algorithm>
#include <vector>

namespace tarnwell::url {
namespace {

using detail::append_utf8;
using detail::decode_utf8;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N') &&
         label[2] == '-' && label[3] == '-';
}

bool is_forbidden_domain_code_point(unsigned char c) {
  switch (c) {
    case ' ': case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '|': case 0x7f:
      return true;
    default:
      return c < 0x20;
  }
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// UTS #46 maps these three to '.', so they separate labels as the dot does.
std::vector<std::string_view> split_labels(std::string_view domain) {
  static constexpr std::string_view kWideDots[] = {"\xe3\x80\x82", "\xef\xbc\x8e", "\xef\xbd\xa1"};
  std::vector<std::string_view> labels;
  size_t start = 0;
  for (size_t i = 0; i < domain.size();) {
    size_t separator = domain[i] == '.' ? 1 : 0;
    for (std::string_view dot : kWideDots) {
      if (domain.substr(i, dot.size()) == dot) separator = dot.size();
    }
    if (separator) {
      labels.push_back(domain.substr(start, i - start));
      i += separator;
      start = i;
    } else {
      ++i;
    }
  }
  labels.push_back(domain.substr(start));
  return labels;
}

struct Lookup {
  int status;
  std::string output;
};

Lookup idn2_lookup(std::string_view utf8, int flags) {
  const std::string input(utf8);  // libidn2 wants a terminating NUL
  uint8_t* output = nullptr;
  Lookup lookup{idn2_lookup_u8(reinterpret_cast<const uint8_t*>(input.c_str()), &output, flags), {}};
  if (lookup.status == IDN2_OK && output) lookup.output = reinterpret_cast<const char*>(output);
  idn2_free(output);
  return lookup;
}

// libidn2 answers in ASCII; the mapped text is what its "xn--" labels encode.
std::optional<std::string> ace_to_unicode(std::string_view ace) {
  std::string out;
  bool first = true;
  for (std::string_view label : split(ace, '.')) {
    if (!first) out += '.';
    first = false;
    if (starts_with_xn(label)) {
      const auto decoded = detail::punycode_decode(label.substr(4));
      if (!decoded) return std::nullopt;
      for (char32_t c : *decoded) append_utf8(out, c);
    } else {
      out += label;
    }
  }
  return out;
}

// What a placeholder must stand for once the mapping is done, for the code
// points transitional lookup must not see: the four deviation characters,
// and ASCII other than letters and digits (with the full-width forms that
// map to it), since libidn2 checks hyphens by IDNA2008's rules and will not
// write an "xn--" label whose ASCII part holds anything else.
std::optional<char32_t> needs_placeholder(char32_t c) {
  const auto is_letter_or_digit = [](char32_t a) {
    return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9');
  };
  if (c < 0x80) return is_letter_or_digit(c) ? std::nullopt : std::optional<char32_t>(c);
  if (c >= 0xff01 && c <= 0xff5e) {  // FULLWIDTH EXCLAMATION MARK to FULLWIDTH TILDE
    const char32_t ascii = c - 0xfee0;
    return is_letter_or_digit(ascii) ? std::nullopt : std::optional<char32_t>(ascii);
  }
  switch (c) {
    case 0x00df:  // ß
    case 0x03c2:  // ς
    case 0x200c:  // ZERO WIDTH NON-JOINER
    case 0x200d:  // ZERO WIDTH JOINER
      return c;
    case 0xfe63:  // SMALL HYPHEN-MINUS
      return U'-';
    default:
      return std::nullopt;
  }
}

// Placeholders are lowercase letters that UTS #46 keeps as they are, that
// have no decomposition and take part in none, so under NFC they neither
// compose nor move, just like the characters they stand for; and they are
// no combining marks, which keeps the leading-mark test as it was. When the
// mapped label holds the letter of its own, the next one is tried.
constexpr char32_t kPlaceholders[] = {0x0138, 0x0180, 0x0188, 0x0195, 0x019a, 0x019e, 0x01a5, 0x01ad};

// Mapping and normalization work on short pieces, cut just before an ASCII
// character or a placeholder (where NFC never joins across), so that a long
// label does not trip libidn2's 63-octet limit.
constexpr size_t kPieceLength = 16;

// Steps 1 and 2 of UTS #46 processing (map, normalize) for one label that
// contains non-ASCII text, plus the checks transitional lookup makes: no
// disallowed code point, no leading combining mark. The result is UTF-8 and
// may hold dots when the mapping produced some.
std::optional<std::string> map_label(std::string_view label, bool strict) {
  const int flags = IDN2_TRANSITIONAL | (strict ? IDN2_USE_STD3_ASCII_RULES : 0);
  const std::u32string code_points = decode_utf8(label);
  const bool any_set_aside = std::any_of(code_points.begin(), code_points.end(),
                                         [](char32_t c) { return needs_placeholder(c).has_value(); });
  for (char32_t placeholder : kPlaceholders) {
    std::u32string set_aside;
    std::vector<std::string> pieces(1);
    size_t piece_length = 0;
    for (char32_t c : code_points) {
      const auto kept = needs_placeholder(c);
      const char32_t sent = kept ? placeholder : c;
      if (kept) set_aside += *kept;
      if (piece_length >= kPieceLength && (sent < 0x80 || kept)) {
        pieces.emplace_back();
        piece_length = 0;
      }
      append_utf8(pieces.back(), sent);
      ++piece_length;
    }
    std::string mapped;
    for (const std::string& piece : pieces) {
      const Lookup lookup = idn2_lookup(piece, flags);
      if (lookup.status != IDN2_OK) return std::nullopt;
      const auto unicode = ace_to_unicode(lookup.output);
      if (!unicode) return std::nullopt;
      mapped += *unicode;
    }
    if (!any_set_aside) return mapped;
    std::string restored;
    size_t next = 0;
    bool clash = false;
    for (char32_t c : decode_utf8(mapped)) {
      if (c != placeholder) {
        append_utf8(restored, c);
      } else if (next < set_aside.size()) {
        append_utf8(restored, set_aside[next++]);
      } else {
        clash = true;  // the label had this letter of its own
      }
    }
    if (!clash && next == set_aside.size()) return restored;
  }
  return std::nullopt;
}

// CheckJoiners and CheckBidi for one mapped label, by a non-transitional
// lookup. That lookup tests IDNA2008's repertoire first, so for a label with
// a symbol IDNA2008 refuses it never reaches these two rules and the label
// passes unchecked. Hyphens become '+', which has the same bidi class and
// joining type, so that libidn2's hyphen rules do not stop it either.
bool joiners_and_bidi_hold(std::string_view label) {
  std::string probe(label);
  std::replace(probe.begin(), probe.end(), '-', '+');
  const int status = idn2_lookup(probe, IDN2_NONTRANSITIONAL).status;
  return status != IDN2_BIDI && status != IDN2_CONTEXTJ && status != IDN2_CONTEXTJ_NO_RULE;
}

// libidn2 has no query for a character's bidi class, but its bidi rule
// reveals the two classes that matter here, for the first character of a
// label that has passed joiners_and_bidi_hold. After a Latin letter it
// breaks the rule only if it is right-to-left (R, AL, AN); after a Hebrew
// letter it keeps it only if it is right-to-left or a European digit (EN).
int bidi_probe(std::string_view before, char32_t c) {
  std::string probe(before);
  append_utf8(probe, c);
  return idn2_lookup(probe, IDN2_NONTRANSITIONAL).status;
}

bool is_rtl_label(const std::u32string& label) {
  return !label.empty() && label[0] >= 0x80 && bidi_probe("a", label[0]) == IDN2_BIDI;
}

// Rule 4 of the RFC 5893 bidi rule, which libidn2 leaves out: a
// right-to-left label may use European digits or Arabic-Indic digits, not
// both. These are the digits UTS #46 leaves unmapped; other forms of them
// are mapped to ASCII digits or disallowed before this.
bool mixes_digit_kinds(const std::u32string& label) {
  const auto european = [](char32_t c) { return (c >= '0' && c <= '9') || (c >= 0x06f0 && c <= 0x06f9); };
  const auto arabic = [](char32_t c) {
    return (c >= 0x0660 && c <= 0x0669) || c == 0x066b || c == 0x066c || (c >= 0x10d30 && c <= 0x10d39) ||
           (c >= 0x10e60 && c <= 0x10e7e);
  };
  return std::any_of(label.begin(), label.end(), european) && std::any_of(label.begin(), label.end(), arabic);
}

// Rule 3 of the bidi rule: a right-to-left label ends in a right-to-left
// character or a digit, then any number of combining marks. libidn2 accepts
// any character before the marks, so ask again without them. (In a valid
// right-to-left label every combining mark has the class NSM.)
bool rtl_label_end_holds(const std::u32string& label) {
  const auto is_mark = [](char32_t c) {
    std::string probe;
    append_utf8(probe, c);
    return idn2_lookup(probe, IDN2_NONTRANSITIONAL).status == IDN2_LEADING_COMBINING;
  };
  size_t end = label.size();
  while (end > 1 && label[end - 1] >= 0x80 && is_mark(label[end - 1])) --end;
  if (end == label.size()) return true;
  std::string rest;
  for (size_t i = 0; i < end; ++i) append_utf8(rest, label[i] == U'-' ? U'+' : label[i]);
  return idn2_lookup(rest, IDN2_NONTRANSITIONAL).status != IDN2_BIDI;
}

bool starts_with_digit(const std::u32string& label) {
  if (label.empty()) return false;
  if (label[0] < 0x80) return label[0] >= '0' && label[0] <= '9';
  return bidi_probe("\xd7\x90", label[0]) == IDN2_OK;  // U+05D0 HEBREW LETTER ALEF
}

bool hyphens_hold(std::string_view label) {
  if (!label.empty() && (label.front() == '-' || label.back() == '-')) return false;
  return !(label.size() >= 4 && label.substr(2, 2) == "--");
}

struct Label {
  std::string ascii;
  std::string unicode;
  bool rtl = false;
  bool starts_with_digit = false;
};

// A label of the mapped domain, validated and converted (UTS #46 step 4).
std::optional<Label> convert_label(std::string_view mapped, bool strict) {
  Label label;
  if (starts_with_xn(mapped)) {
    if (!is_ascii(mapped)) return std::nullopt;
    const auto decoded = detail::punycode_decode(mapped.substr(4));
    if (!decoded || decoded->empty()) return std::nullopt;
    for (char32_t c : *decoded) append_utf8(label.unicode, c);
    // Punycode that spells plain ASCII or another "xn--" label would let
    // one name pass for another.
    if (is_ascii(label.unicode) || starts_with_xn(label.unicode)) return std::nullopt;
    // The decoded label must already be mapped and normalized.
    const auto remapped = map_label(label.unicode, strict);
    if (!remapped || *remapped != label.unicode) return std::nullopt;
    label.ascii = std::string(mapped);
  } else if (is_ascii(mapped)) {
    label.ascii = label.unicode = std::string(mapped);
  } else {
    label.unicode = std::string(mapped);
    const auto encoded = detail::punycode_encode(decode_utf8(mapped));
    if (!encoded) return std::nullopt;
    label.ascii = "xn--" + *encoded;
  }
  if (is_ascii(label.unicode)) {
    label.starts_with_digit = !label.unicode.empty() && label.unicode[0] >= '0' && label.unicode[0] <= '9';
  } else {
    if (!joiners_and_bidi_hold(label.unicode)) return std::nullopt;
    const std::u32string code_points = decode_utf8(label.unicode);
    label.rtl = is_rtl_label(code_points);
    if (label.rtl && (mixes_digit_kinds(code_points) || !rtl_label_end_holds(code_points))) return std::nullopt;
    label.starts_with_digit = !label.rtl && starts_with_digit(code_points);
  }
  if (strict && !hyphens_hold(label.unicode)) return std::nullopt;
  return label;
}

// In a domain with a right-to-left label the other labels must not start
// with a digit: RFC 5893 accepts an all-ASCII label that does only before
// the first right-to-left label, where it cannot be read as part of it.
// (The rest of the bidi rule for left-to-right labels in such a domain is
// beyond what libidn2 can be asked; see the top of this file.)
bool bidi_domain_holds(const std::vector<Label>& labels) {
  if (std::none_of(labels.begin(), labels.end(), [](const Label& l) { return l.rtl; })) return true;
  bool after_rtl = false;
  for (const Label& label : labels) {
    if (label.rtl) {
      after_rtl = true;
    } else if (label.starts_with_digit && (after_rtl || !is_ascii(label.unicode))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> uts46_to_ascii(std::string_view domain, bool strict) {
  std::vector<std::string> mapped;
  for (std::string_view raw : split_labels(domain)) {
    if (is_ascii(raw)) {
      mapped.push_back(ascii_lowercase(raw));
      continue;
    }
    const auto labels = map_label(raw, strict);
    if (!labels) return std::nullopt;
    for (std::string_view label : split(*labels, '.')) mapped.emplace_back(label);
  }
  std::vector<Label> labels;
  for (const std::string& m : mapped) {
    auto label = convert_label(m, strict);
    if (!label) return std::nullopt;
    labels.push_back(std::move(*label));
  }
  if (!bidi_domain_holds(labels)) return std::nullopt;
  std::string result;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i) result += '.';
    result += labels[i].ascii;
  }
  return result;
}

// VerifyDnsLength and UseSTD3ASCIIRules on the final ASCII name; a trailing
// dot (the root label) does not count.
bool is_dns_name(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return false;
  for (std::string_view label : split(name, '.')) {
    if (label.empty() || label.size() > 63) return false;
    for (char c : label) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (!detail::is_valid_utf8(domain)) return std::nullopt;
  // UTS #46 leaves every ASCII character but the capital letters as it is,
  // so one that the result may not hold can be refused now. It also keeps
  // NUL away from libidn2, which would stop reading there.
  for (char c : domain) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && is_forbidden_domain_code_point(byte)) return std::nullopt;
  }

  std::string result;
  const auto labels = split(domain, '.');
  if (!be_strict && is_ascii(domain) && std::none_of(labels.begin(), labels.end(), starts_with_xn)) {
    // The common case, where all UTS #46 would do is lowercase.
    result = ascii_lowercase(domain);
  } else {
    auto converted = uts46_to_ascii(domain, be_strict);
    if (!converted) return std::nullopt;
    result = std::move(*converted);
  }

  if (result.empty()) return std::nullopt;
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (be_strict && !is_dns_name(result)) return std::nullopt;
  return result;
}

}  // namespace tarnwell::url
