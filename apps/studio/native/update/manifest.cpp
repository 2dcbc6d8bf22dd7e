/*
 * Turns the update server's JSON manifest into a Release for this build. It reads the version (or
 * `name`), the optional notes and the RFC 3339 publish date. It then picks the first of the
 * caller's platform names that has an entry, or the top level when there is no `platforms` object,
 * and takes that entry's package address and signature. Dates become Unix seconds through a
 * day-count formula. Package addresses go through the URL parser, so only https, or http to a
 * loopback host, passes. Most refusals carry the "failed to deserialize update response: " prefix,
 * while a missing platform and a refused address have their own sentences.
 */
#include "update/manifest.h"

#include <charconv>

#include "command.h"
#include "json_reader.h"
#include "url/url.h"

namespace tarnwell {

namespace {

// The architecture part of a platform name, as update servers spell it.
#if defined(__x86_64__)
constexpr std::string_view architecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view architecture = "aarch64";
#elif defined(__i386__)
constexpr std::string_view architecture = "i686";
#elif defined(__arm__)
constexpr std::string_view architecture = "armv7";
#else
// Any other target still builds, and its platform is spelled linux-unknown.
constexpr std::string_view architecture = "unknown";
#endif

// This prefix is shared by every malformed-manifest error, and the fuzz target and tests match on
// it.
std::string unreadable(std::string_view why) {
  return "failed to deserialize update response: " + std::string(why);
}

// Among names, only "localhost" counts. Any IPv4 address whose top byte is 127 counts, and for
// IPv6 only ::1 does. Every other host kind is refused.
bool loopback(const url::Host& host) {
  switch (host.kind) {
    case url::HostKind::Domain: return host.text == "localhost";
    case url::HostKind::IPv4: return (host.ipv4 >> 24) == 127;
    case url::HostKind::IPv6: return host.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    default: return false;
  }
}

// Reads exactly count decimal digits starting at at. Text that is too short, or any non-digit,
// gives nullopt. A read of 2 digits at 17 needs at least 19 characters.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  // Starting the year in March puts the leap day last: January and February count as months 10 and
  // 11 of the year before.
  year -= month <= 2;
  // This is floor division for negative years, so era counts whole 400-year cycles of 146097 days
  // each.
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t year_of_era = year - era * 400;
  // March is day 0. For example, January 1 gives (153*10+2)/5 + 0 = 306.
  std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is the day count of 1970-01-01 from the era base of 0000-03-01. Tracing 1970-01-01:
  // year becomes 1969, era is 4, year_of_era is 369, day_of_year is 306 and day_of_era is 135080,
  // so 4*146097+135080-719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

int days_in_month(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This is the Gregorian leap rule: 2000 is a leap year and 2026 is not, so 2026-02-29 is
  // refused.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// A missing field and a non-text field give distinct errors, and both carry the unreadable prefix.
std::expected<std::string, std::string> text_field(const Json& object, std::string_view name) {
  auto found = object.find(name);
  if (found == object.end()) return std::unexpected(unreadable("missing field `" + std::string(name) + "`"));
  if (!found->is_string()) return std::unexpected(unreadable("`" + std::string(name) + "` is not text"));
  return found->get<std::string>();
}

std::string joined(std::span<const std::string> names) {
  std::string out;
  // Separates names with ", " to match the fallback-platforms sentence.
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace

std::vector<std::string> platform_names() {
  // The program is packaged as an AppImage, so that is its bundle type.
  std::string bare = "linux-" + std::string(architecture);
  // The appimage name comes first, so read_manifest prefers it over the bare platform.
  return {bare + "-appimage", bare};
}

std::optional<std::int64_t> rfc3339_seconds(std::string_view text) {
  // 1985-04-12T23:20:50.52Z, with "t" and "z" allowed in small letters.
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  // Every numeric field must parse before text[4] and the other separators are looked at. A
  // successful read of the seconds means the text has at least 19 characters.
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  // Seconds allow 60 for a leap second. Hours stop at 23, so 24:00:00 is refused.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::size_t at = 19;
  // A fraction needs at least one digit and is skipped, not rounded, so "10:00:00.Z" is refused.
  if (at < text.size() && text[at] == '.') {
    std::size_t first = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == first) return std::nullopt;
  }
  std::int64_t offset = 0;
  // When nothing follows the seconds, the zone is empty and the time is refused.
  std::string_view zone = text.substr(std::min(at, text.size()));
  if (zone == "Z" || zone == "z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    auto hours = digits(zone, 1, 2), minutes = digits(zone, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    // The offset is subtracted to reach UTC: "+02:30" gives 9000 seconds, so 12:30:00+02:30
    // becomes 10:00:00Z.
    offset = (*hours * 60 + *minutes) * 60 * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // A leap second counts as the last second of its minute, as the
  // Unix clock has no place for it.
  int whole_second = *second == 60 ? 59 : *second;
  // For 2026-12-01T10:00:00Z this is 20788 days * 86400 + 36000 = 1796119200.
  return days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + whole_second - offset;
}

std::expected<std::string, std::string> secure_address(std::string_view text, std::string_view what) {
  auto parsed = url::parse(text);
  // A parse failure, a missing host, or any scheme other than https and http counts as "not a web
  // address".
  if (!parsed || !parsed->host || (parsed->scheme != "https" && parsed->scheme != "http")) {
    return std::unexpected("the " + std::string(what) + " is not a web address: " + std::string(text));
  }
  if (parsed->scheme == "http" && !loopback(*parsed->host)) {
    return std::unexpected("the " + std::string(what) + " must use https: " + std::string(text));
  }
  // The parser's own serialisation is returned, so a space in the path comes back as %20.
  return parsed->href();
}

std::expected<Release, std::string> read_manifest(std::string_view text, std::span<const std::string> platforms) {
  auto read = read_json(text);
  if (!read) return std::unexpected(unreadable(read.error()));
  const Json& manifest = *read;
  if (!manifest.is_object()) return std::unexpected(unreadable("the answer is not a JSON object"));

  Release release;
  // `name` is another spelling of `version`.
  auto version_text = text_field(manifest, manifest.contains("version") ? "version" : "name");
  if (!version_text) {
    return std::unexpected(manifest.contains("version") || manifest.contains("name")
                               ? version_text.error()
                               : unreadable("missing field `version`"));
  }
  auto version = parse_version(*version_text);
  if (!version) return std::unexpected(unreadable("`version` is not a semantic version: " + *version_text));
  // The version is stored as the parsed version's text, which drops a leading "v": "v1.3.0-rc.1"
  // becomes "1.3.0-rc.1".
  release.version = version->text();

  // Null counts as absent for notes, pub_date and platforms.
  if (auto notes = manifest.find("notes"); notes != manifest.end() && !notes->is_null()) {
    if (!notes->is_string()) return std::unexpected(unreadable("`notes` is not text"));
    release.notes = notes->get<std::string>();
  }
  if (auto date = manifest.find("pub_date"); date != manifest.end() && !date->is_null()) {
    // A date that is not text is refused with the same sentence, which shows the raw JSON value.
    auto seconds = date->is_string() ? rfc3339_seconds(date->get_ref<const std::string&>()) : std::nullopt;
    if (!seconds) {
      return std::unexpected(unreadable("`pub_date` is not an RFC 3339 date and time: " + date->dump()));
    }
    release.date = seconds;
  }

  const Json* entry = nullptr;
  if (auto listed = manifest.find("platforms"); listed != manifest.end() && !listed->is_null()) {
    if (!listed->is_object()) return std::unexpected(unreadable("`platforms` is not an object"));
    // The caller's order decides, not the manifest's, so the first listed name that has an entry
    // wins.
    for (const auto& name : platforms) {
      if (auto found = listed->find(name); found != listed->end()) {
        entry = &*found;
        break;
      }
    }
    if (!entry) {
      // A single name gets the singular sentence, and several names get the fallback list.
      if (platforms.size() == 1) {
        return std::unexpected("the platform `" + platforms.front() +
                               "` was not found in the response `platforms` object");
      }
      return std::unexpected("None of the fallback platforms `" + joined(platforms) +
                             "` were found in the response `platforms` object");
    }
    if (!entry->is_object()) return std::unexpected(unreadable("a platform entry is not an object"));
  } else {
    // Without `platforms`, the top-level object must carry at least one of `url` and `signature`.
    // If the other is missing, text_field reports it.
    if (!manifest.contains("url") && !manifest.contains("signature")) {
      return std::unexpected(unreadable("the manifest has neither `platforms` nor `url` and `signature`"));
    }
    entry = &manifest;
  }
  auto address = text_field(*entry, "url");
  if (!address) return std::unexpected(address.error());
  auto signature = text_field(*entry, "signature");
  if (!signature) return std::unexpected(signature.error());
  // The address is checked only after both fields are present, so a missing signature is reported
  // before a bad address.
  auto checked = secure_address(*address, "package address");
  if (!checked) return std::unexpected(checked.error());
  release.url = *checked;
  release.signature = *signature;
  return release;
}

}  // namespace tarnwell
