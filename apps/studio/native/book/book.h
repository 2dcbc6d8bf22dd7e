#pragma once
// The station book: the stations this computer works with, which of them the
// window is on, and the counter that names new ones. This file fixes the
// records and the exact text of the book file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"

namespace tarnwell {

// Where a station's key is kept.
enum class Kept {
  Keychain,  // in the desktop secret store
  File,      // in a private key file in the book folder
};

// The word for a place in the book file and on the command bridge.
std::string_view kept_word(Kept kept);

struct Station {
  std::string id;  // "s" and a number, given once and never reused in a book
  std::string url;
  std::optional<std::string> label;
  std::optional<std::string> name;
  std::optional<std::string> who;
  std::optional<std::string> version;
  std::optional<Kept> kept;  // none: this computer is signed out there

  friend bool operator==(const Station&, const Station&) = default;
};

struct Book {
  std::uint32_t next = 0;
  std::optional<std::string> current;
  std::vector<Station> stations;

  // The first station with this id, or null.
  Station* find(std::string_view id);
  const Station* find(std::string_view id) const;
  // The current station when the list holds it, or null.
  const Station* current_station() const;

  friend bool operator==(const Book&, const Book&) = default;
};

// The single-station record of older versions, read once for migration.
struct Legacy {
  std::string url;
  Kept kept;
};

// The number of an id of the form the book gives: "s" followed by a number
// written as the book writes its numbers. Nothing for any other id.
std::optional<std::uint32_t> id_number(std::string_view id);

// One station as the book file and the book commands write it.
Json station_json(const Station& station);

// The whole text of the book file.
std::string book_text(const Book& book);

// Reads the text of a book file; nothing when it is not a book. A `next`
// that is missing or too small reads as one past the highest id in the
// book, so that no new station is ever given an id already in it; past the
// last number it stays at the last, which no new station is given.
std::optional<Book> read_book(std::string_view text);

// Reads the text of an older version's station.json; nothing when it is not one.
std::optional<Legacy> read_legacy(std::string_view text);

// The window title for a book: the current station's label or name.
std::string title(const Book& book);

}  // namespace tarnwell
