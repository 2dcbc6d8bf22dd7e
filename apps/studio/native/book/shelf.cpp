#include "book/shelf.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

#include "book/key_file.h"
#include "files.h"
#include "text.h"

namespace tarnwell {

namespace {

constexpr const char* book_name = "stations.json";
constexpr const char* book_temporary_name = "stations.json.tmp";
constexpr const char* broken_book_name = "stations.json.broken";
constexpr const char* legacy_name = "station.json";
constexpr const char* legacy_key_name = "station.key";
constexpr const char* last_station_name = "last-station.txt";
constexpr const char* keys_name = "keys";

constexpr std::string_view not_listed = "That station is not in the list.";

// The length in bytes of the UTF-8 sequence that starts with this byte; a
// byte that cannot start one counts alone.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Unicode scalar values in text that is UTF-8 (the bridge and the book file
// only carry UTF-8): every byte that does not continue a sequence starts one.
std::size_t scalar_count(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `limit` scalar values of UTF-8 text.
std::string_view first_scalars(std::string_view text, std::size_t limit) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen == limit) return text.substr(0, at);
    ++seen;
  }
  return text;
}

// The words of the text, split at runs of Unicode white space and joined by
// one space.
std::string single_spaced(std::string_view text) {
  std::string result;
  std::string_view word;
  auto end_word = [&] {
    if (word.empty()) return;
    if (!result.empty()) result += ' ';
    result += word;
    word = {};
  };
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length =
        std::min(sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
    std::string_view point = text.substr(at, length);
    // One code point is white space exactly when trimming leaves nothing.
    if (trim_white_space(point).empty()) {
      end_word();
    } else {
      word = word.empty() ? point : std::string_view(word.data(), word.size() + length);
    }
    at += length;
  }
  end_word();
  return result;
}

Station* station_at(Book& book, std::string_view address) {
  for (auto& station : book.stations) {
    if (station.url == address) return &station;
  }
  return nullptr;
}

// The name of a station's key file in the keys folder: only an id of the
// form the book gives names one, so that no id ("../../x") reaches out of
// the folder.
std::optional<std::string> key_name(std::string_view id) {
  if (!id_number(id)) return std::nullopt;
  return std::string(id) + ".key";
}

}  // namespace

std::filesystem::path Shelf::keys_folder() const {
  return folder_.path() / keys_name;
}

std::optional<std::filesystem::path> Shelf::key_file(std::string_view id) const {
  auto name = key_name(id);
  if (!name) return std::nullopt;
  return keys_folder() / *name;
}

void Shelf::remove_key_file(std::string_view id) {
  auto name = key_name(id);
  if (!name) return;
  if (auto keys = KeysFolder::open(keys_folder())) keys->remove(*name);
}

std::filesystem::path book_file(const std::filesystem::path& folder) { return folder / book_name; }

Book Shelf::load() {
  auto text = read_file(folder_.path() / book_name);
  if (!text) return migrate();
  Book book = read_book(*text).value_or(Book{});
  if (const Station* current = book.current_station(); current && !allowed_(current->url)) {
    book.current.reset();
  }
  // A station whose id names no key file has no key in one: it is signed out.
  for (auto& station : book.stations) {
    if (station.kept == Kept::File && !key_name(station.id)) station.kept.reset();
  }
  return book;
}

Book Shelf::migrate() {
  const auto& folder = folder_.path();
  std::optional<std::string> address;
  std::optional<Kept> legacy_kept;
  if (auto text = read_file(folder / legacy_name)) {
    if (auto legacy = read_legacy(*text); legacy && allowed_(legacy->url)) {
      address = legacy->url;
      legacy_kept = legacy->kept;
    }
  }
  if (!address) {
    if (auto text = read_file(folder / last_station_name)) {
      std::string_view trimmed = trim_white_space(*text);
      if (!trimmed.empty() && allowed_(trimmed)) address = std::string(trimmed);
    }
  }
  if (!address) return Book{};

  Station station;
  station.id = "s1";
  station.url = *address;
  if (legacy_kept == Kept::Keychain) {
    // The secret store entry of that address serves as it is.
    station.kept = Kept::Keychain;
  } else if (legacy_kept == Kept::File && folder_.make()) {
    if (auto keys = KeysFolder::make(keys_folder())) {
      // A rename moves a link as a link, and only a regular file counts as
      // the key file, so a link planted as the older key file is never
      // followed, nor taken for a key.
      const std::string name = *key_name(station.id);
      ::renameat(AT_FDCWD, (folder / legacy_key_name).c_str(), keys->fd(), name.c_str());
      if (keys->holds(name)) station.kept = Kept::File;
    }
  }
  Book book{.next = 2, .current = station.id, .stations = {station}};
  if (store(book)) {
    std::error_code ignored;
    std::filesystem::remove(folder / legacy_name, ignored);
  }
  return book;
}

Result<void> Shelf::put_broken_book_aside() {
  const auto& folder = folder_.path();
  struct stat found;
  if (::lstat((folder / book_name).c_str(), &found) != 0) return {};
  if (auto text = read_file(folder / book_name); text && read_book(*text)) return {};
  // A book that could not be read may still be the user's only record of
  // their stations, so it is kept beside the new one instead of overwritten.
  if (::rename((folder / book_name).c_str(), (folder / broken_book_name).c_str()) != 0) {
    return std::unexpected("the list of stations could not be written: " + error_text(errno));
  }
  return {};
}

Result<void> Shelf::store(const Book& book) {
  if (auto made = folder_.make(); !made) return std::unexpected(made.error());
  if (auto aside = put_broken_book_aside(); !aside) return aside;
  auto cannot_write = [](int error) {
    return std::unexpected("the list of stations could not be written: " + error_text(error));
  };
  auto folder = open_folder(folder_.path());
  if (!folder) return cannot_write(folder.error());
  auto replaced = replace_file(folder->get(), book_name, book_temporary_name, book_text(book));
  if (!replaced) return cannot_write(replaced.error().error);
  return {};
}

Result<KeptStation> Shelf::keep(std::string_view address, std::string_view key) {
  if (key.empty()) return std::unexpected("The key is empty.");
  Book book = load();
  Station* station = station_at(book, address);
  if (!station) {
    std::uint32_t number = book.next == 0 ? 1 : book.next;
    // The last number is never given, so that the number after every id
    // in the book is a number too (see read_book).
    if (number == std::numeric_limits<std::uint32_t>::max()) return std::unexpected("The list of stations is full.");
    book.next = number + 1;
    station = &book.stations.emplace_back();
    station->id = "s" + std::to_string(number);
    station->url = address;
  }

  Kept place = Kept::Keychain;
  if (keys_.set(address, key)) {
    remove_key_file(station->id);
  } else {
    place = Kept::File;
    auto name = key_name(station->id);
    if (!name) return std::unexpected("the key could not be kept: that station's id cannot name a key file");
    if (auto made = folder_.make(); !made) return std::unexpected(made.error());
    auto keys = KeysFolder::make(keys_folder());
    if (!keys) return std::unexpected(keys.error());
    if (auto written = keys->write(*name, key); !written) {
      return std::unexpected("the key could not be kept: " + written.error());
    }
  }

  // Adding a station while the window is signed in elsewhere does not move
  // the window.
  const Station* current = book.current_station();
  if (!current || current->id == station->id || !current->kept) book.current = station->id;
  station->kept = place;
  // The new key may belong to someone else.
  station->who.reset();

  KeptStation kept{*station, book.current == station->id};
  if (auto stored = store(book); !stored) return std::unexpected(stored.error());
  return kept;
}

Result<std::string> Shelf::key_of(const Station& station) {
  if (!station.kept) return std::unexpected("this computer is signed out of that station");
  if (*station.kept == Kept::Keychain) return keys_.get(station.url);
  auto name = key_name(station.id);
  if (!name) return std::unexpected("this computer is signed out of that station");
  auto keys = KeysFolder::open(keys_folder());
  Result<std::string> text = keys ? keys->read(*name) : std::unexpected(keys.error());
  if (!text) return std::unexpected("the station's key file cannot be read: " + text.error());
  return std::string(trim_white_space(*text));
}

Result<Left> Shelf::sign_out(std::string_view id) {
  Book book = load();
  Station* station = book.find(id);
  if (!station) return std::unexpected(std::string(not_listed));
  std::optional<StationKey> held;
  if (auto key = key_of(*station)) held = StationKey{*station, std::move(*key)};
  // Both places are cleared whatever the book said, so that no key of a
  // signed-out station is left behind.
  keys_.erase(station->url);
  remove_key_file(station->id);
  station->kept.reset();
  station->who.reset();
  if (auto stored = store(book); !stored) return std::unexpected(stored.error());
  return Left{std::move(book), std::move(held)};
}

Result<Left> Shelf::remove(std::string_view id) {
  auto left = sign_out(id);
  if (!left) return left;
  Book& book = left->book;
  std::erase_if(book.stations, [&](const Station& station) { return station.id == id; });
  if (book.current == id) book.current.reset();
  if (auto stored = store(book); !stored) return std::unexpected(stored.error());
  return left;
}

Result<Book> Shelf::rename(std::string_view id, std::string_view label) {
  Book book = load();
  Station* station = book.find(id);
  if (!station) return std::unexpected(std::string(not_listed));
  std::string words = single_spaced(label);
  if (scalar_count(words) > label_limit) {
    return std::unexpected("A name here is at most " + std::to_string(label_limit) + " characters.");
  }
  station->label = words.empty() ? std::nullopt : std::optional(words);
  if (auto stored = store(book); !stored) return std::unexpected(stored.error());
  return book;
}

Result<Book> Shelf::note(std::string_view id, std::optional<std::string_view> name,
                         std::optional<std::string_view> who,
                         std::optional<std::string_view> version) {
  Book book = load();
  if (book.current != id) return std::unexpected("This window has moved to another station.");
  Station* station = book.find(id);
  if (!station) return std::unexpected(std::string(not_listed));
  auto fill = [](std::optional<std::string>& field, std::optional<std::string_view> seen) {
    if (!seen) return;
    std::string_view text = first_scalars(trim_white_space(*seen), note_limit);
    if (!text.empty()) field = std::string(text);
  };
  fill(station->name, name);
  fill(station->who, who);
  fill(station->version, version);
  if (auto stored = store(book); !stored) return std::unexpected(stored.error());
  return book;
}

Result<Book> Shelf::switch_to(std::string_view id) {
  Book book = load();
  Station* station = book.find(id);
  if (!station) return std::unexpected(std::string(not_listed));
  if (!allowed_(station->url)) {
    return std::unexpected(
        "That station's address is no longer allowed. Remove it and add it again over https.");
  }
  book.current = station->id;
  if (auto stored = store(book); !stored) return std::unexpected(stored.error());
  return book;
}

}  // namespace tarnwell
