/*
 * Parses and orders semantic versions. parse_version peels off build metadata after the first '+',
 * then pre-release identifiers after the first '-', then requires three numeric core parts.
 * compare orders by the core numbers, then by the pre-release identifiers one by one.
 */
#include "update/version.h"

#include <charconv>

namespace tarnwell {

namespace {

bool digits_only(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric part: digits without a leading zero, small enough to hold.
std::optional<std::uint64_t> number(std::string_view text) {
  // "0" passes but "01" does not, and from_chars reports an error for values past the uint64
  // range, such as a twenty-digit major.
  if (!digits_only(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool identifier(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    if (!allowed) return false;
  }
  return true;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = text.find(separator);
    // Empty parts are kept: "a..b" gives "a", "", "b", so identifier refuses the empty one, and ""
    // gives a single empty part.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  bool a_number = digits_only(a);
  bool b_number = digits_only(b);
  // Numeric identifiers have no leading zeros, so the longer one is larger.
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  // A numeric identifier sorts below an alphanumeric one, so "1" comes before "alpha".
  if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

}  // namespace

std::string Version::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::optional<Version> parse_version(std::string_view text) {
  // Only a lowercase 'v' is stripped, so "V1.2.3" fails.
  if (text.starts_with('v')) text.remove_prefix(1);
  Version version;
  // A second '+' stays inside the build text and fails identifier, as in "1.2.3+a+b".
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    for (auto part : split(build, '.')) {
      if (!identifier(part)) return std::nullopt;
    }
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // The build is cut off first, so a '-' in it never starts a pre-release. Later dashes stay
  // inside identifiers, so "1.0.0-x-y" has the single identifier "x-y".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // All-digit identifiers must also pass number, which refuses "01".
      if (!identifier(part) || (digits_only(part) && !number(part))) return std::nullopt;
      version.pre.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  if (a.pre.empty() != b.pre.empty()) {
    // A release outranks its own pre-releases: 1.0.0 is above 1.0.0-rc.1.
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    if (auto order = compare_identifiers(a.pre[i], b.pre[i]); order != 0) return order;
  }
  // When the shared identifiers are equal, the longer list wins: alpha is below alpha.1.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace tarnwell
