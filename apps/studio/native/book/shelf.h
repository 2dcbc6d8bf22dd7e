#pragma once
// Shelf: the storage layer of the station book. Every operation reads the
// book afresh from its folder, changes it and writes it back whole; nothing
// is kept between operations. Shelf has no lock of its own: its callers hold
// the book lock and the held book folder for the whole of one operation.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/folder.h"
#include "book/key_store.h"

namespace tarnwell {

template <class T>
using Result = std::expected<T, std::string>;

// Whether a station address still passes the address rules.
using AddressRule = std::function<bool(std::string_view address)>;

// The longest label a user may give a station, and the longest name, who
// and version the interface may note, in Unicode scalar values.
inline constexpr std::size_t label_limit = 60;
inline constexpr std::size_t note_limit = 120;

// A station as keep() left it, and whether the book is now on it.
struct KeptStation {
  Station station;
  bool current = false;
};

// A station with its key.
struct StationKey {
  Station station;
  std::string key;
};

// The book after a sign-out or a removal, and the key it discarded when that
// key could still be read.
struct Left {
  Book book;
  std::optional<StationKey> held;
};

// Where the book of this folder is kept.
std::filesystem::path book_file(const std::filesystem::path& folder);

class Shelf {
 public:
  Shelf(BookFolder& folder, KeyStore& keys, AddressRule allowed)
      : folder_(folder), keys_(keys), allowed_(std::move(allowed)) {}

  // The book as it is on disk; the older one-station files are migrated the
  // first time. Never fails: what cannot be read is an empty book.
  Book load();
  Result<void> store(const Book& book);

  // Adds the station of this address if it is new, keeps its key, and moves
  // the window to it unless the window is signed in at another station.
  Result<KeptStation> keep(std::string_view address, std::string_view key);
  Result<std::string> key_of(const Station& station);
  Result<Left> sign_out(std::string_view id);
  Result<Left> remove(std::string_view id);
  Result<Book> rename(std::string_view id, std::string_view label);
  // Fills in what the interface saw; a value that is not given, or is only
  // white space, leaves its field as it was.
  Result<Book> note(std::string_view id, std::optional<std::string_view> name,
                    std::optional<std::string_view> who, std::optional<std::string_view> version);
  // Moves the window to the station ("switch" is a word of the language).
  Result<Book> switch_to(std::string_view id);

  // The key file of a station; none for an id of any other form than the
  // book gives, which could name a file outside the keys folder.
  std::optional<std::filesystem::path> key_file(std::string_view id) const;

 private:
  Book migrate();
  Result<void> put_broken_book_aside();
  std::filesystem::path keys_folder() const;
  void remove_key_file(std::string_view id);

  BookFolder& folder_;
  KeyStore& keys_;
  AddressRule allowed_;
};

}  // namespace tarnwell
