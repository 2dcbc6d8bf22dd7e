/*
 * Tests that BookFolder keeps copies of the app apart and leaves the disk as intended. The first
 * test forks three children, each running whole load-change-store cycles through a Shelf under
 * BookFolder::hold; the parent then counts what survived in the book. The others check that a load
 * of a missing book creates nothing, that a first store leaves only the book and lock files, and
 * that a link planted at the lock file's name is replaced, not followed.
 */
#include "book/folder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "book/shelf.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// A key store whose get always refuses and whose set always claims success.
class NoKeys : public KeyStore {
 public:
  std::expected<std::string, std::string> get(std::string_view) override {
    return std::unexpected("none");
  }
  bool set(std::string_view, std::string_view) override { return true; }
  void erase(std::string_view) override {}
};

fs::path make_temporary_folder() {
  std::string pattern = (fs::temp_directory_path() / "book-folder-test-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

bool allow_all(std::string_view) { return true; }

// One copy of the app adding stations one at a time, each a whole
// read-modify-write of the book with a pause in the middle that invites the
// other copies in.
[[noreturn]] void add_stations(const fs::path& folder, int copy, int count) {
  // Seeded by copy number, so each child pauses differently yet repeatably, under 1.5 ms each
  // time.
  std::minstd_rand pauses(copy + 1);
  NoKeys keys;
  for (int i = 0; i < count; ++i) {
    // Held anew in each round and released by the destructor at its end, so the other copies can
    // interleave between rounds but never inside one.
    BookFolder held = BookFolder::hold(folder);
    Shelf shelf(held, keys, allow_all);
    Book book = shelf.load();
    ::usleep(pauses() % 1500);
    Station& station = book.stations.emplace_back();
    station.id = "s" + std::to_string(book.next++);
    station.url = "https://copy" + std::to_string(copy) + "-" + std::to_string(i) + ".example.org";
    // _exit keeps the child out of the parent's test framework; the parent expects status 0, and 2
    // marks a failed store.
    if (!shelf.store(book)) ::_exit(2);
  }
  ::_exit(0);
}

TEST(BookFolder, CopiesOfTheAppNeverLoseEachOthersChanges) {
  constexpr int copies = 3;
  constexpr int each = 25;
  // From nothing, which takes the other road to the lock, and into a
  // folder that is already there.
  for (bool fresh : {true, false}) {
    fs::path dir = make_temporary_folder();
    fs::path folder = dir / "book";
    if (!fresh) fs::create_directories(folder);
    std::vector<pid_t> children;
    for (int copy = 0; copy < copies; ++copy) {
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) add_stations(folder, copy, each);
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    NoKeys keys;
    BookFolder held = BookFolder::hold(folder);
    Book book = Shelf(held, keys, allow_all).load();
    std::set<std::string> urls;
    for (const auto& station : book.stations) urls.insert(station.url);
    // 3 copies times 25 rounds is 75 stations; a lost update would leave fewer, and next would
    // fall short of 75.
    EXPECT_EQ(book.stations.size(), std::size_t{copies * each}) << (fresh ? "fresh" : "existing");
    EXPECT_EQ(urls.size(), std::size_t{copies * each});
    EXPECT_EQ(book.next, std::uint32_t{copies * each});
    fs::remove_all(dir);
  }
}

TEST(BookFolder, ALookAtABookThatIsNotThereWritesNothing) {
  fs::path dir = make_temporary_folder();
  {
    NoKeys keys;
    BookFolder held = BookFolder::hold(dir / "book");
    EXPECT_EQ(Shelf(held, keys, allow_all).load(), Book{});
  }
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(BookFolder, AFolderMadeByTheFirstStoreHoldsOnlyWhatWasWritten) {
  fs::path dir = make_temporary_folder();
  {
    NoKeys keys;
    BookFolder held = BookFolder::hold(dir / "book");
    ASSERT_TRUE(Shelf(held, keys, allow_all).store(Book{}));
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  EXPECT_EQ(names, std::set<std::string>{"book"});
  names.clear();
  for (const auto& entry : fs::directory_iterator(dir / "book")) names.insert(entry.path().filename());
  // No folder or temporary file from the aside build remains.
  EXPECT_EQ(names, (std::set<std::string>{"stations.json", "stations.lock"}));
  fs::remove_all(dir);
}

TEST(BookFolder, ALinkPlantedAsTheLockFileIsNotFollowed) {
  fs::path dir = make_temporary_folder();
  fs::create_directories(dir / "book");
  // The link points at a name that does not exist; following it would create that file.
  fs::create_symlink(dir / "made-elsewhere", dir / "book" / "stations.lock");
  {
    NoKeys keys;
    BookFolder held = BookFolder::hold(dir / "book");
    Shelf shelf(held, keys, allow_all);
    ASSERT_TRUE(shelf.store(Book{.next = 3}));
    EXPECT_EQ(shelf.load().next, 3u);
  }
  EXPECT_FALSE(fs::exists(dir / "made-elsewhere"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarnwell
