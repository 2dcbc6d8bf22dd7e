// A libFuzzer target for the text rules of the calendar commands: the path
// expansion, the .ics test, the calendar test, the reading of the desktop's
// user-directories file and the conversion of path bytes to text. None of them
// touches the disk. Each input is tried as it comes, and the rules' promises
// are checked on every answer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/file.h"
#include "calendar/path.h"
#include "text.h"

namespace {

void require(bool holds, const char* promise) {
  if (!holds) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
  }
}

bool one_of_the_path_sentences(const std::string& sentence) {
  return sentence == "Paste the path of a calendar file (.ics)." || sentence == "That is not a path." ||
         sentence == "This computer names no home folder: give the whole path." ||
         sentence == "Give the whole path of the file, from the top folder or from ~.";
}

bool ends_in_ics(std::string_view name) {
  if (name.size() < 5) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".ics";
}

bool contains_ascii_folded(std::string_view text, std::string_view upper) {
  for (std::size_t at = 0; at + upper.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < upper.size() && same; ++i) {
      char c = text[at + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == upper[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string_view> homes[] = {std::nullopt, "/home/u", "/home/u/"};
  for (const auto& home : homes) {
    auto path = expand_path(input, home);
    if (path) {
      require(path->find('\0') == std::string::npos, "an expanded path holds no NUL");
      require(path->starts_with('/'), "an expanded path is whole");
    } else {
      require(one_of_the_path_sentences(path.error()), "a refused path answers one of its sentences");
    }
  }

  if (is_ics(input)) require(ends_in_ics(last_component(input)), "an .ics path names a file ending in .ics");

  const std::string text = lossy_utf8(input);
  require(valid_utf8(text), "a path as text is UTF-8");
  if (valid_utf8(input)) require(text == input, "a path that is already text is kept as it is");

  const bool calendar = is_calendar(input);
  require(calendar == is_calendar("\xEF\xBB\xBF" + std::string(input)), "a byte-order mark changes nothing");
  require(is_calendar("BEGIN:VCALENDAR" + std::string(input)), "a text that begins right is a calendar");
  if (calendar) require(contains_ascii_folded(input, "BEGIN:VCALENDAR"), "a calendar holds its begin line");

  if (auto folder = user_dirs_download(input, "/home/u")) {
    require(folder->starts_with('/'), "a downloads folder is a whole path");
  }
  return 0;
}
