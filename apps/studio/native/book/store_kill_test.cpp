// A copy of the app killed at any moment of a store leaves a whole book.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "book/shelf.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// A key store that holds nothing: get always fails with "none", set reports success without
// keeping anything, and erase does nothing, so a Shelf can store books here without any desktop
// secret store.
class NoKeys : public KeyStore {
 public:
  std::expected<std::string, std::string> get(std::string_view) override {
    return std::unexpected("none");
  }
  bool set(std::string_view, std::string_view) override { return true; }
  void erase(std::string_view) override {}
};

bool allow_all(std::string_view) { return true; }

// Builds a book of the given number of stations with ids s1, s2, … and distinct URLs and
// 100-character names; next is one past the last id, so book_of(2) has s1 and s2 and next 3.
Book book_of(std::size_t stations) {
  Book book;
  for (std::size_t i = 0; i < stations; ++i) {
    Station& station = book.stations.emplace_back();
    station.id = "s" + std::to_string(i + 1);
    station.url = "https://station-" + std::to_string(i) + ".example.org";
    station.name = std::string(100, 'n');
  }
  book.next = static_cast<std::uint32_t>(stations + 1);
  return book;
}

TEST(StoreUnderKill, EveryKillLeavesAWholeBook) {
  constexpr int runs = 300;
  const Book small = book_of(1);
  const Book large = book_of(200);
  std::string pattern = (fs::temp_directory_path() / "store-kill-test-XXXXXX").string();
  fs::path folder = ::mkdtemp(pattern.data());
  NoKeys keys;
  {
    // One store happens before any child is forked, so stations.json exists and every later run
    // has a whole book to find.
    BookFolder held = BookFolder::hold(folder);
    ASSERT_TRUE(Shelf(held, keys, allow_all).store(small));
  }
  // A fixed seed makes the kill delays the same on every run of the test.
  std::minstd_rand random(20261216);
  int inside_a_store = 0;
  for (int run = 0; run < runs; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child alternates the 200-station and 1-station books forever, holding the folder anew
      // for each store; it exits, with code 2, only when a store fails, and the parent then sees a
      // process that was not signalled.
      for (bool big = true;; big = !big) {
        BookFolder held = BookFolder::hold(folder);
        if (!Shelf(held, keys, allow_all).store(big ? large : small)) ::_exit(2);
      }
    }
    ::usleep(500 + random() % 20000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the storing copy stopped on its own in run " << run;

    // A leftover temporary file marks a kill in the middle of a store; it is counted, not treated
    // as a failure.
    if (fs::exists(folder / "stations.json.tmp")) ++inside_a_store;
    std::ifstream in(folder / "stations.json", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // The file must parse, and must equal one of the two books as a whole, never a mix of them.
    auto book = read_book(text);
    ASSERT_TRUE(book) << "run " << run << " left: " << text.substr(0, 200);
    EXPECT_TRUE(*book == small || *book == large) << "run " << run;
  }
  std::cout << runs << " kills, " << inside_a_store
            << " of them in the middle of a store (the temporary file was left)\n";
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tarnwell
