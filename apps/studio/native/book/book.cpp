/*
 * Reads and writes the station book file as JSON, refusing any text whose known fields have the
 * wrong type rather than repairing it. read_book checks the top-level fields and reads each entry
 * through read_station. It then uses id_number to raise next past every id of the book's own form.
 * Lookups by id go through Book::find, which current_station and title build on. read_legacy reads
 * the single record of older versions.
 */
#include "book/book.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "json_reader.h"

namespace tarnwell {

namespace {

Json optional_text(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Only the two words that kept_word writes are read; any other word makes the caller refuse the
// record.
std::optional<Kept> kept_from(std::string_view word) {
  if (word == "keychain") return Kept::Keychain;
  if (word == "file") return Kept::File;
  return std::nullopt;
}

// An optional text field: missing or null is none; a string is kept; any
// other value makes the whole record unreadable.
bool read_optional_text(const Json& object, const char* key, std::optional<std::string>& into) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  into = found->get<std::string>();
  return true;
}

// A station needs a string id and a string url; unknown keys are ignored. A wrong type in any
// known key refuses the station, and so the whole book.
std::optional<Station> read_station(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto id = value.find("id");
  auto url = value.find("url");
  if (id == value.end() || !id->is_string() || url == value.end() || !url->is_string()) {
    return std::nullopt;
  }
  Station station;
  station.id = id->get<std::string>();
  station.url = url->get<std::string>();
  if (!read_optional_text(value, "label", station.label) ||
      !read_optional_text(value, "name", station.name) ||
      !read_optional_text(value, "who", station.who) ||
      !read_optional_text(value, "version", station.version)) {
    return std::nullopt;
  }
  if (auto kept = value.find("kept"); kept != value.end() && !kept->is_null()) {
    if (!kept->is_string()) return std::nullopt;
    // is_string is checked first because get_ref throws on any other type.
    station.kept = kept_from(kept->get_ref<const std::string&>());
    if (!station.kept) return std::nullopt;
  }
  return station;
}

}  // namespace

std::optional<std::uint32_t> id_number(std::string_view id) {
  if (!id.starts_with('s')) return std::nullopt;
  std::string_view digits = id.substr(1);
  std::uint32_t number = 0;
  // from_chars also refuses a value above the uint32 maximum, so "s4294967296" gives nothing; "s"
  // alone leaves no digits and is refused too.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Exactly the digits the book writes for that number: no sign, no leading
  // zero, nothing after them.
  if (error != std::errc() || end != digits.data() + digits.size() || std::to_string(number) != digits) {
    // For example, "s09" parses to 9, but "9" is not "09"; "+9" stops from_chars at its first
    // character.
    return std::nullopt;
  }
  return number;
}

std::string_view kept_word(Kept kept) {
  // Any value other than Keychain is written as "file".
  return kept == Kept::Keychain ? "keychain" : "file";
}

Station* Book::find(std::string_view id) {
  for (auto& station : stations) {
    if (station.id == id) return &station;
  }
  return nullptr;
}

const Station* Book::find(std::string_view id) const {
  // The const overload reuses the mutable search, which only reads, and hands the pointer back as
  // const.
  return const_cast<Book*>(this)->find(id);
}

const Station* Book::current_station() const {
  // A current id that is missing from the list also gives null, so a book that names a removed
  // station has no current station.
  return current ? find(*current) : nullptr;
}

Json station_json(const Station& station) {
  return Json{
      {"id", station.id},
      {"url", station.url},
      {"label", optional_text(station.label)},
      {"name", optional_text(station.name)},
      {"who", optional_text(station.who)},
      {"version", optional_text(station.version)},
      {"kept", station.kept ? Json(kept_word(*station.kept)) : Json(nullptr)},
  };
}

std::string book_text(const Book& book) {
  Json stations = Json::array();
  // station_json is shared with the book commands, so the file and the listing write stations
  // alike.
  for (const auto& station : book.stations) stations.push_back(station_json(station));
  Json value{
      {"next", book.next},
      {"current", optional_text(book.current)},
      {"stations", std::move(stations)},
  };
  // Text that is not UTF-8 cannot reach a book through its readers; writing
  // it with replacement characters keeps a store from ever throwing.
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<Book> read_book(std::string_view text) {
  auto read = read_json(text);
  if (!read || !read->is_object()) return std::nullopt;
  const Json& value = *read;
  Book book;
  // A missing next stays 0 and a null next is refused. Only non-negative integers up to the uint32
  // maximum are taken, so -1, 2.5 and 4294967296 each refuse the book.
  if (auto next = value.find("next"); next != value.end()) {
    if (!next->is_number_unsigned() ||
        next->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
    book.next = static_cast<std::uint32_t>(next->get<std::uint64_t>());
  }
  // current may be absent or null, and it is not checked against the stations.
  if (!read_optional_text(value, "current", book.current)) return std::nullopt;
  if (auto stations = value.find("stations"); stations != value.end()) {
    if (!stations->is_array()) return std::nullopt;
    for (const auto& entry : *stations) {
      auto station = read_station(entry);
      // One bad entry refuses the whole book, not just that station.
      if (!station) return std::nullopt;
      book.stations.push_back(std::move(*station));
    }
  }
  constexpr std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  for (const auto& station : book.stations) {
    // next becomes one past the highest id of the book's form when that is larger: ids s1 and s3
    // with no next give 4. The last number has no successor, so s4294967295 leaves next at
    // 4294967295 instead of wrapping it to 0.
    if (auto number = id_number(station.id)) book.next = std::max(book.next, *number == last ? last : *number + 1);
  }
  return book;
}

std::optional<Legacy> read_legacy(std::string_view text) {
  auto read = read_json(text);
  if (!read || !read->is_object()) return std::nullopt;
  const Json& value = *read;
  auto url = value.find("url");
  auto kept = value.find("kept");
  if (url == value.end() || !url->is_string() || kept == value.end() || !kept->is_string()) {
    return std::nullopt;
  }
  // Unlike a book station, the older record must name its place, so a missing or null kept is
  // refused.
  auto place = kept_from(kept->get_ref<const std::string&>());
  if (!place) return std::nullopt;
  return Legacy{url->get<std::string>(), *place};
}

std::string title(const Book& book) {
  if (const Station* station = book.current_station()) {
    // A label wins over the name. A current station with neither, or no current station, gives the
    // plain title.
    if (station->label) return *station->label + " · Tarnwell";
    if (station->name) return *station->name + " · Tarnwell";
  }
  return "Tarnwell";
}

}  // namespace tarnwell
