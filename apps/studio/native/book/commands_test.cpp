/*
 * Drives the book commands through call on a test app whose settings folder lies under the test
 * directory. It checks their answers, the book file on disk, the key storage and the titles the
 * shell was given. The fixture reads the book file raw, so a test can tell whether a refused
 * command wrote anything.
 */
#include "book/commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>

#include "book/work.h"
#include "test_app.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

class BookCommandsTest : public testing::StationTest {
 protected:
  // The settings folder does not exist yet, so a test can tell whether a command created it.
  BookCommandsTest() { shell.config = dir / "config" / "org.tarnwell.studio"; }

  std::string book_file() const {
    std::ifstream in(shell.config / "stations.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Saves through the command itself, fails the test on a refusal and gives null in that case.
  Json save(std::string_view url, std::string_view key) {
    auto answer = call("station_save", {{"url", url}, {"key", key}});
    EXPECT_TRUE(answer) << answer.error();
    return answer.value_or(nullptr);
  }
};

TEST_F(BookCommandsTest, ListOnAComputerThatNeverHadTheProgramWritesNothing) {
  auto answer = call("stations_list");
  ASSERT_TRUE(answer) << answer.error();
  // The version is reported even when there is no book.
  EXPECT_EQ(answer->dump(), R"({"app_version":"1.1.0","current":null,"stations":[]})");
  // Listing only reads, so no folder is created.
  EXPECT_FALSE(fs::exists(dir / "config" / "org.tarnwell.studio"));
  // stations_list does not retitle the window.
  EXPECT_TRUE(shell.titles.empty());
}

TEST_F(BookCommandsTest, SaveRefusesABadAddressOrAKeyItCannotSendAndChangesNothing) {
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"https://station.example.org/studio", "k",
       "The address is only the station's, like https://station.example.org, with no path."},
      {"http://station.example.org", "k",
       "Plain http:// is only for this computer and private networks, like "
       "http://192.168.1.20:8080. For a station on the internet, use https://, like "
       "https://station.example.org."},
      {"https://station.example.org", " \t\n", "The key is empty."},
      // Pasted with a line break inside, a key would put a header line of its own on the wire.
      {"https://station.example.org", "tw_key\r\nX-Evil: 1", "The key has a character that cannot be sent."},
      {"https://station.example.org", "tw_\x01key", "The key has a character that cannot be sent."},
      {"https://station.example.org", "tw_key\x7f", "The key has a character that cannot be sent."},
  };
  // Each case is refused with its own sentence. Afterwards neither the book nor a keys folder
  // exists, so every refusal came before any write.
  for (const auto& [url, key, sentence] : cases) {
    auto answer = call("station_save", {{"url", url}, {"key", key}});
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), sentence);
  }
  EXPECT_FALSE(fs::exists(shell.config / "stations.json"));
  EXPECT_FALSE(fs::exists(shell.config / "keys"));
}

TEST_F(BookCommandsTest, SaveKeepsTheCleanedAddressAndTheTrimmedKey) {
  // The address is trimmed and loses its trailing slash but keeps its case, and the key loses its
  // spaces and line break. The first station gets s1, becomes current and has its key kept in a
  // file.
  EXPECT_EQ(save("  HTTPS://Station.Example.org/ ", "  the-key \n").dump(),
            R"({"id":"s1","url":"HTTPS://Station.Example.org","kept":"file","current":true})");
  // The window stays on the station it is signed in at.
  EXPECT_EQ(save("http://127.1:8080", "other")["current"], false);
  // The current station is still the first one, with its trimmed key.
  auto current = read_current_and_key(app);
  ASSERT_TRUE(current) << current.error();
  EXPECT_EQ(current->station.url, "HTTPS://Station.Example.org");
  EXPECT_EQ(current->key, "the-key");
  EXPECT_EQ(read_current_id(app).value(), std::optional<std::string>("s1"));
  // Saving does not retitle the window.
  EXPECT_TRUE(shell.titles.empty());
}

TEST_F(BookCommandsTest, ReadingTheCurrentStationNeedsOneWithAKey) {
  // An empty book has no current station to read.
  EXPECT_EQ(read_current_and_key(app).error(), "no station is set up");
  EXPECT_EQ(read_current_id(app).value(), std::nullopt);
  save("https://station.example.org", "k");
  // After the sign-out s1 stays current without a key: read_current_id still gives it, but
  // read_current_and_key does not.
  ASSERT_TRUE(with_shelf(app, [](Shelf& shelf) { return shelf.sign_out("s1"); }));
  EXPECT_EQ(read_current_and_key(app).error(), "no station is set up");
  EXPECT_EQ(read_current_id(app).value(), std::optional<std::string>("s1"));
}

TEST_F(BookCommandsTest, InfoAndLastFollowTheSignIn) {
  // station_info retitles even with no station, which gives the plain title.
  EXPECT_EQ(call("station_info"), Json(nullptr));
  EXPECT_EQ(call("station_last"), Json(nullptr));
  EXPECT_EQ(shell.titles, std::vector<std::string>{"Tarnwell"});

  save("https://station.example.org", "k");
  ASSERT_TRUE(call("stations_note", {{"id", "s1"}, {"name", " Radio Tarn "}}));
  EXPECT_EQ(call("station_info")->dump(),
            R"({"id":"s1","url":"https://station.example.org","kept":"file","current":true})");
  // While the station is signed in there is nothing to offer again.
  EXPECT_EQ(call("station_last"), Json(nullptr));

  ASSERT_TRUE(with_shelf(app, [](Shelf& shelf) { return shelf.sign_out("s1"); }));
  shell.titles.clear();
  // Without a key station_info answers null, yet it still puts the noted, trimmed name into the
  // title.
  EXPECT_EQ(call("station_info"), Json(nullptr));
  EXPECT_EQ(shell.titles, std::vector<std::string>{"Radio Tarn · Tarnwell"});
  // The signed-out station's address is offered for signing in again.
  EXPECT_EQ(call("station_last"), Json("https://station.example.org"));
}

TEST_F(BookCommandsTest, TheTitleFollowsSwitchRenameAndNote) {
  save("https://a.example.org", "k");
  save("https://b.example.org", "k");
  // Inner runs of spaces collapse and the ends are trimmed.
  auto renamed = call("stations_rename", {{"id", "s2"}, {"label", "  Studio   B "}});
  ASSERT_TRUE(renamed);
  EXPECT_EQ((*renamed)["stations"][1]["label"], "Studio B");
  auto switched = call("stations_switch", {{"id", "s2"}});
  ASSERT_TRUE(switched);
  EXPECT_EQ((*switched)["current"], "s2");
  // The listing carries the program's version.
  EXPECT_EQ((*switched)["app_version"], "1.1.0");
  auto noted = call("stations_note",
                    {{"id", "s2"}, {"name", "Radio B"}, {"who", "ada"}, {"version", nullptr}});
  ASSERT_TRUE(noted);
  EXPECT_EQ((*noted)["stations"][1]["who"], "ada");
  // The rename retitled to the plain title because s1, with no label or name, was current. The
  // switch and the note each retitled to s2's label, which still wins over the noted name.
  EXPECT_EQ(shell.titles,
            (std::vector<std::string>{"Tarnwell", "Studio B · Tarnwell", "Studio B · Tarnwell"}));

  // The other window has moved on: this one's note is refused and the title
  // stays.
  EXPECT_EQ(call("stations_note", {{"id", "s1"}, {"name", "A"}}).error(),
            "This window has moved to another station.");
  // An unknown id is refused, and neither refusal adds a title.
  EXPECT_EQ(call("stations_switch", {{"id", "s9"}}).error(), "That station is not in the list.");
  EXPECT_EQ(shell.titles.size(), 3u);
}

TEST_F(BookCommandsTest, SwitchRefusesAStationWhoseAddressIsNoLongerAllowed) {
  // A book written by hand holds a plain http address outside this computer, which station_save
  // would refuse.
  fs::create_directories(shell.config);
  std::ofstream(shell.config / "stations.json")
      << R"({"next": 3, "current": "s1", "stations": [
             {"id": "s1", "url": "https://a.example.org", "kept": "file"},
             {"id": "s2", "url": "http://station.example.org", "kept": "file"}]})";
  std::string before = book_file();
  // The switch is refused, and the book file is left byte for byte as it was.
  EXPECT_EQ(call("stations_switch", {{"id", "s2"}}).error(),
            "That station's address is no longer allowed. Remove it and add it again over https.");
  EXPECT_EQ(book_file(), before);
}

TEST_F(BookCommandsTest, WithoutAFolderForSettingsEveryCommandSaysSo) {
  // With an empty settings path, each command answers with the same sentence.
  shell.config.clear();
  const std::string sentence =
      "no folder for the app's settings: the desktop names no configuration folder";
  EXPECT_EQ(call("stations_list").error(), sentence);
  EXPECT_EQ(call("station_info").error(), sentence);
  EXPECT_EQ(call("station_save", {{"url", "https://a.example.org"}, {"key", "k"}}).error(), sentence);
}

}  // namespace
}  // namespace tarnwell
