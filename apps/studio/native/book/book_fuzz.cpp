// A libFuzzer target for the reading of the book file and of the older
// versions' station.json, and for the form of a station's id. Whatever the
// text, a book read from it writes back to the same book, and gives no new
// station the id of one already in it.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "book/book.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  using fuzz::require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto book = read_book(input)) {
    require(read_book(book_text(*book)) == *book, "a book read is written back the same");
    for (const auto& station : book->stations) {
      auto number = id_number(station.id);
      require(!number || *number < book->next || book->next == std::numeric_limits<std::uint32_t>::max(),
              "the next id is past every id in the book, or the book is full");
    }
    (void)title(*book);
  }
  if (auto legacy = read_legacy(input)) require(!kept_word(legacy->kept).empty(), "an older record keeps its key somewhere");
  if (auto number = id_number(input)) require("s" + std::to_string(*number) == input, "an id is written as the book writes it");
  return 0;
}
