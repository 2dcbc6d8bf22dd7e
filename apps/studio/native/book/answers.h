#pragma once
// The answers of the book commands, which the sign-in commands give too: the
// listing of the book (Listed) and the short record of a station with a key
// (StationInfo).

#include <optional>
#include <string>

#include "book/book.h"
#include "command.h"

namespace tarnwell {

// The short record of a station that has a key.
struct StationInfo {
  std::string id;
  std::string url;
  Kept kept = Kept::Keychain;
  bool current = false;

  friend bool operator==(const StationInfo&, const StationInfo&) = default;
};

// The station's short record; none while it has no key.
std::optional<StationInfo> info_of(const Station& station, bool current);

Json info_json(const StationInfo& info);

// The answer of the book commands: the program's version and the book.
Json listed(const Book& book);

}  // namespace tarnwell
