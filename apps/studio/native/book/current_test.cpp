#include "book/current.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include "book/work.h"
#include "files.h"
#include "station/address.h"
#include "test_app.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Another window: a store of keys that always refuses, so its keys go to key
// files as this process's do in these tests.
class NoSecretStore : public KeyStore {
 public:
  std::expected<std::string, std::string> get(std::string_view) override { return std::unexpected("none"); }
  bool set(std::string_view, std::string_view) override { return false; }
  void erase(std::string_view) override {}
};

class CurrentStationTest : public testing::StationTest {
 protected:
  // Two stations, each with a key in a key file; the window is at the first.
  void SetUp() override {
    keep("https://a.example.org", "key-a");
    keep("https://b.example.org", "key-b");
  }

  void keep(std::string_view url, std::string_view key) {
    auto saved = call("station_save", {{"url", url}, {"key", key}});
    ASSERT_TRUE(saved) << saved.error();
  }

  fs::path book() const { return shell.config / "stations.json"; }

  // Works on the book as another window does: in a process of its own, with
  // the folder held but not this process's book lock.
  template <class Work>
  void elsewhere(Work work) {
    NoSecretStore keys;
    BookFolder held = BookFolder::hold(shell.config);
    Shelf shelf(held, keys, allowed);
    work(shelf);
  }

  // Reads the current station while the test holds the book lock, so a read
  // from the book waits for it and a read from memory does not.
  Result<StationKey> read(bool from_memory) {
    std::unique_lock held(stations.book_lock());
    auto reading = std::async(std::launch::async, [this] { return read_current_and_key(app); });
    bool came_at_once = reading.wait_for(from_memory ? 5s : 200ms) == std::future_status::ready;
    EXPECT_EQ(came_at_once, from_memory) << (from_memory ? "the book was read again" : "served from memory");
    held.unlock();
    return reading.get();
  }
};

std::string described(const Result<StationKey>& found) {
  return found ? found->station.id + " " + found->key : found.error();
}

TEST_F(CurrentStationTest, AnUnchangedBookIsServedFromMemory) {
  EXPECT_EQ(described(read(false)), "s1 key-a");
  EXPECT_EQ(described(read(true)), "s1 key-a");
  EXPECT_EQ(described(read(true)), "s1 key-a");
}

TEST_F(CurrentStationTest, EveryChangeReachesTheVeryNextRequest) {
  struct Case {
    const char* change;
    std::function<void()> make;
    std::string next;
  };
  const Case cases[] = {
      {"signed out in another window",
       [this] {
         elsewhere([](Shelf& shelf) { ASSERT_TRUE(shelf.sign_out("s1")); });
       },
       "no station is set up"},
      {"a new key kept in another window",
       [this] {
         elsewhere([](Shelf& shelf) { ASSERT_TRUE(shelf.keep("https://a.example.org", "key-elsewhere")); });
       },
       "s1 key-elsewhere"},
      {"a new key kept here", [this] { keep("https://a.example.org", "key-new"); },
       "s1 key-new"},
      {"switched here",
       [this] { ASSERT_TRUE(call("stations_switch", {{"id", "s2"}})); },
       "s2 key-b"},
      {"signed out here", [this] { ASSERT_TRUE(call("station_sign_out")); },
       "no station is set up"},
      {"renamed here",
       [this] {
         ASSERT_TRUE(call("stations_rename", {{"id", "s1"}, {"label", "Studio A"}}));
       },
       "s1 key-a"},
      {"every request stopped", [this] { stations.stop_all(); }, "s1 key-a"},
      {"the book file removed", [this] { fs::remove(book()); },
       "no station is set up"},
      {"the key file written over by hand",
       [this] {
         std::ofstream(shell.config / "keys" / "s1.key", std::ios::trunc) << "key-by-hand";
       },
       "s1 key-by-hand"},
  };
  for (const auto& [change, make, next] : cases) {
    SCOPED_TRACE(change);
    fs::remove_all(shell.config);
    SetUp();
    ASSERT_EQ(described(read(false)), "s1 key-a");
    ASSERT_EQ(described(read(true)), "s1 key-a");
    make();
    EXPECT_EQ(described(read(false)), next);
    if (next.starts_with("s")) {
      EXPECT_EQ(described(read(true)), next);
    }
  }
}

// Another window's store within the same second, of a book just as long:
// only the file's identity tells the two books apart.
TEST_F(CurrentStationTest, ABookReplacedWithTheSameSizeInTheSameSecondCountsAsChanged) {
  ASSERT_EQ(described(read(false)), "s1 key-a");
  ASSERT_EQ(described(read(true)), "s1 key-a");
  struct stat before;
  ASSERT_EQ(::stat(book().c_str(), &before), 0);
  auto text = read_file(book());
  ASSERT_TRUE(text);
  auto moved = read_book(*text);
  ASSERT_TRUE(moved);
  moved->current = "s2";
  std::string replaced = book_text(*moved);
  ASSERT_EQ(replaced.size(), text->size());
  fs::path written = shell.config / "replacement";
  std::ofstream(written) << replaced;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, written.c_str(), times, 0), 0);
  fs::rename(written, book());
  struct stat after;
  ASSERT_EQ(::stat(book().c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(described(read(false)), "s2 key-b");
}

TEST_F(CurrentStationTest, NothingIsKeptFromABookThatCannotBeLookedAt) {
  CurrentStation current;
  current.keep(StationKey{Station{.id = "s1"}, "key-a"}, {book(), shell.config / "keys" / "s9.key"});
  EXPECT_EQ(current.find(book()), std::nullopt);
  current.keep(StationKey{Station{.id = "s1"}, "key-a"}, {book()});
  EXPECT_EQ(current.find(book())->key, "key-a");
  // Kept from one folder's book, nothing is served for another folder.
  EXPECT_EQ(current.find(dir / "elsewhere" / "stations.json"), std::nullopt);
}

}  // namespace
}  // namespace tarnwell
