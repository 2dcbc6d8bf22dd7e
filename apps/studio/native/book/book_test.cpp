/*
 * Pins the book file's exact bytes and checks that reading tolerates missing and unknown keys yet
 * refuses wrong types, too much depth and text that is not UTF-8. It traces how next is raised
 * past the ids and checks the older record and the window title. A local helper builds stations
 * that have only an id and a url.
 */
#include "book/book.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

Station station(std::string id, std::string url) {
  Station made;
  made.id = std::move(id);
  made.url = std::move(url);
  return made;
}

TEST(BookText, IsTheFileFormatToTheByte) {
  Station full = station("s1", "https://station.example.org");
  full.label = "Morning \"desk\"";
  full.name = "Radio Tärnwell";
  full.who = "ada";
  full.version = "2.4.1";
  full.kept = Kept::Keychain;
  Station bare = station("s3", "http://192.168.1.20:8080");
  bare.kept = Kept::File;
  // Stations are written in list order, not id order, so s3 comes before s2.
  Book book{.next = 4, .current = "s1", .stations = {full, bare, station("s2", "http://localhost")}};

  // Two-space indent, null for every absent field, and no trailing newline.
  EXPECT_EQ(book_text(book),
            "{\n"
            "  \"next\": 4,\n"
            "  \"current\": \"s1\",\n"
            "  \"stations\": [\n"
            "    {\n"
            "      \"id\": \"s1\",\n"
            "      \"url\": \"https://station.example.org\",\n"
            "      \"label\": \"Morning \\\"desk\\\"\",\n"
            "      \"name\": \"Radio Tärnwell\",\n"
            "      \"who\": \"ada\",\n"
            "      \"version\": \"2.4.1\",\n"
            "      \"kept\": \"keychain\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"s3\",\n"
            "      \"url\": \"http://192.168.1.20:8080\",\n"
            "      \"label\": null,\n"
            "      \"name\": null,\n"
            "      \"who\": null,\n"
            "      \"version\": null,\n"
            "      \"kept\": \"file\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"s2\",\n"
            "      \"url\": \"http://localhost\",\n"
            "      \"label\": null,\n"
            "      \"name\": null,\n"
            "      \"who\": null,\n"
            "      \"version\": null,\n"
            "      \"kept\": null\n"
            "    }\n"
            "  ]\n"
            "}");
  // The written text reads back to an equal book.
  EXPECT_EQ(read_book(book_text(book)), book);
}

TEST(BookText, OfAnEmptyBook) {
  // Even an empty book writes every top-level key.
  EXPECT_EQ(book_text(Book{}), "{\n  \"next\": 0,\n  \"current\": null,\n  \"stations\": []\n}");
}

TEST(ReadBook, ToleratesMissingAndUnknownKeys) {
  Station only = station("s1", "https://station.example.org");
  const std::pair<std::string, Book> cases[] = {
      {"{}", Book{}},
      {R"({"next": 3})", Book{.next = 3, .current = std::nullopt, .stations = {}}},
      {R"({"current": null, "stations": []})", Book{}},
      {R"({"stations": [{"url": "https://station.example.org", "id": "s1", "extra": [1]}],
           "colour": "blue"})",
       Book{.next = 2, .current = std::nullopt, .stations = {only}}},
      {R"({"stations": [{"id": "s1", "url": "https://station.example.org", "label": null,
           "name": null, "who": null, "version": null, "kept": null}], "current": "s9"})",
       Book{.next = 2, .current = "s9", .stations = {only}}},
      // As deep as any reader of the program goes: the book, and 127 levels below it.
      {R"({"colour": )" + std::string(127, '[') + std::string(127, ']') + "}", Book{}},
  };
  for (const auto& [text, book] : cases) {
    auto read = read_book(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(*read, book) << text;
  }
}

TEST(ReadBook, TakesTheNextNumberPastEveryIdInTheBook) {
  // Builds a book text from space-separated ids, each with the same url, and a next prefix that
  // must end with a comma and a space. It returns the next that was read, or 0 when the text was
  // refused.
  auto next_of = [](std::string_view ids, std::string_view next) {
    std::string stations;
    for (std::size_t at = 0; at < ids.size();) {
      std::size_t end = std::min(ids.find(' ', at), ids.size());
      if (!stations.empty()) stations += ", ";
      stations += R"({"id": ")" + std::string(ids.substr(at, end - at)) + R"(", "url": "https://a.example.org"})";
      at = end + 1;
    }
    std::string text = "{" + std::string(next) + R"("stations": [)" + stations + "]}";
    auto book = read_book(text);
    EXPECT_TRUE(book) << text;
    return book ? book->next : 0;
  };
  // For s1 and s3, one past the highest is 4.
  EXPECT_EQ(next_of("s1 s3", ""), 4u);
  // A given next of 2 is below s5, so it rises to 6.
  EXPECT_EQ(next_of("s5", R"("next": 2, )"), 6u);
  // A given next of 9 is already past s5 and stays.
  EXPECT_EQ(next_of("s5", R"("next": 9, )"), 9u);
  // Only ids of the form the book gives ("s" and a number it could count to) count.
  EXPECT_EQ(next_of("../s9 s09 S9 s9x s+9 s4294967296 s2", ""), 3u);
  // Past the last number there is none: the book is full.
  EXPECT_EQ(next_of("s4294967295", ""), 4294967295u);
}

TEST(ReadBook, RefusesAnythingElse) {
  // One level deeper than the deepest accepted case above.
  const std::string too_deep = R"({"colour": )" + std::string(128, '[') + std::string(128, ']') + "}";
  for (std::string_view text : std::initializer_list<std::string_view>{
           too_deep,
           "",
           "not json",
           "[]",
           "null",
           R"({"next": -1})",
           R"({"next": 4294967296})",
           R"({"next": 2.5})",
           R"({"next": null})",
           R"({"current": 1})",
           R"({"stations": {}})",
           R"({"stations": [{"id": "s1"}]})",
           R"({"stations": [{"url": "https://station.example.org"}]})",
           R"({"stations": [{"id": 1, "url": "https://station.example.org"}]})",
           R"({"stations": [{"id": "s1", "url": "https://a.example.org", "label": 5}]})",
           R"({"stations": [{"id": "s1", "url": "https://a.example.org", "kept": "cloud"}]})",
           R"({"stations": [{"id": "s1", "url": "https://a.example.org", "kept": true}]})",
           R"({"stations": ["s1"]})",
           "{\"stations\": [{\"id\": \"s1\", \"url\": \"https://a.example.org\", \"name\": \"\xff\"}]}",
       }) {
    EXPECT_FALSE(read_book(text)) << text;
  }
}

TEST(ReadLegacy, NeedsAnAddressAndAPlace) {
  // The unknown key is ignored.
  auto legacy = read_legacy(R"({"url": "https://station.example.org", "kept": "file", "x": 1})");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->url, "https://station.example.org");
  EXPECT_EQ(legacy->kept, Kept::File);
  EXPECT_EQ(read_legacy(R"({"url": "https://a.example.org", "kept": "keychain"})")->kept,
            Kept::Keychain);
  // Nothing is read without a string url and a known kept word, or when the text is not an object.
  for (std::string_view text : {R"({"url": "https://a.example.org"})",
                                R"({"url": "https://a.example.org", "kept": null})",
                                R"({"url": 1, "kept": "file"})", R"({"kept": "file"})", "[]"}) {
    EXPECT_FALSE(read_legacy(text)) << text;
  }
}

TEST(Title, NamesTheCurrentStation) {
  Station labelled = station("s1", "https://a.example.org");
  labelled.label = "Studio B";
  labelled.name = "Radio A";
  Station named = station("s2", "https://b.example.org");
  named.name = "Radio B";
  Station plain = station("s3", "https://c.example.org");
  auto book = [&](std::optional<std::string> current) {
    return Book{.next = 4, .current = std::move(current), .stations = {labelled, named, plain}};
  };
  // The label wins over the name.
  EXPECT_EQ(title(book("s1")), "Studio B · Tarnwell");
  EXPECT_EQ(title(book("s2")), "Radio B · Tarnwell");
  // s3 has neither a label nor a name, so the title is plain.
  EXPECT_EQ(title(book("s3")), "Tarnwell");
  EXPECT_EQ(title(book(std::nullopt)), "Tarnwell");
  // A current id that is not in the list also gives the plain title.
  EXPECT_EQ(title(book("s9")), "Tarnwell");
}

}  // namespace
}  // namespace tarnwell
