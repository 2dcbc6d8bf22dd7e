/*
 * Tests Shelf over a fresh temporary book folder, with a key store in memory that can be made to
 * refuse and an address rule driven by a set of refused addresses. Each test works through the
 * fixture's one Shelf and then checks the files on disk directly, parsing stations.json with
 * read_book instead of trusting only what Shelf returned. The suites cover id numbering, when the
 * window moves, key files and their modes, sign-out and removal, the limits of rename and note,
 * broken books, ids that could reach outside the keys folder, FIFOs and links planted in the
 * folder, and migration from the older one-station files.
 */
#include "book/shelf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

#include "planted.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using testing::finishes_in_time;
using testing::plant_fifo;

// A secret store in memory that can be told to refuse.
class MemoryKeys : public KeyStore {
 public:
  // A missing address gives the keychain's own error prefix followed by "none", which
  // KeyOfSaysWhyThereIsNoKey checks word for word.
  std::expected<std::string, std::string> get(std::string_view address) override {
    auto found = entries.find(std::string(address));
    if (found == entries.end()) return std::unexpected("the station's key is not in the keychain: none");
    return found->second;
  }
  // While refuse is set nothing is stored and false comes back, which sends Shelf::keep down its
  // key-file path.
  bool set(std::string_view address, std::string_view key) override {
    if (refuse) return false;
    entries[std::string(address)] = key;
    return true;
  }
  // Every address asked for is recorded, present or not, so a test can see that sign_out erased
  // the entry even when there was no key to read.
  void erase(std::string_view address) override {
    erased.emplace_back(address);
    entries.erase(std::string(address));
  }

  // Keyed by the exact address string, so addresses that differ only in case are two entries.
  std::map<std::string, std::string> entries;
  std::vector<std::string> erased;
  bool refuse = false;
};

// mkdtemp fills in the XXXXXX of the pattern in place, so every fixture gets a folder of its own.
fs::path make_temporary_folder() {
  std::string pattern = (fs::temp_directory_path() / "shelf-test-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Members are built in declaration order: dir first, then the held folder under it and last the
// Shelf that refers to folder and keys, so this order has to stay. The destructor removes the
// whole temporary folder.
class ShelfTest : public ::testing::Test {
 protected:
  ~ShelfTest() override { fs::remove_all(dir); }

  // Names are relative to the book folder and may hold a subfolder ("keys/s1.key") or step out of
  // it ("../elsewhere").
  fs::path path(const std::string& name) const { return dir / "book" / name; }
  bool exists(const std::string& name) const { return fs::exists(path(name)); }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Parent folders are made first, so a test can plant files before Shelf has made the book
  // folder.
  void write(const std::string& name, std::string_view text) const {
    fs::create_directories(path(name).parent_path());
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // Only the permission bits (07777); 0 when stat fails. stat follows a link.
  unsigned mode(const std::string& name) const {
    struct stat found;
    return ::stat(path(name).c_str(), &found) == 0 ? found.st_mode & 07777 : 0;
  }
  // value() throws when the file on disk does not parse, which fails the test.
  Book stored() const { return read_book(read("stations.json")).value(); }

  fs::path dir = make_temporary_folder();
  MemoryKeys keys;
  std::set<std::string, std::less<>> refused;
  BookFolder folder = BookFolder::hold(dir / "book");
  // Every address passes except those in refused; std::less<> lets contains take the string_view
  // as it is.
  Shelf shelf{folder, keys, [this](std::string_view address) { return !refused.contains(address); }};
};

// With no book yet the first station is s1 and next becomes 2; the planted book then gives s7 and
// s8, and after s8 is removed next is still 9, so d gets s9 and next 10.
TEST_F(ShelfTest, KeepGivesNewStationsTheNextNumber) {
  auto first = shelf.keep("https://a.example.org", "key-a");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->station.id, "s1");
  EXPECT_EQ(stored().next, 2u);

  write("stations.json", R"({"next": 7, "stations": []})");
  EXPECT_EQ(shelf.keep("https://b.example.org", "key-b")->station.id, "s7");
  EXPECT_EQ(shelf.keep("https://c.example.org", "key-c")->station.id, "s8");
  ASSERT_TRUE(shelf.remove("s8"));
  // A removed station's number is never given again.
  EXPECT_EQ(shelf.keep("https://d.example.org", "key-d")->station.id, "s9");
  EXPECT_EQ(stored().next, 10u);
}

// The station is found by address, so id, label and name survive; only who is reset, and the
// stored station equals the returned one.
TEST_F(ShelfTest, KeepOfAKnownAddressKeepsTheStationAndForgetsWhoWasSignedIn) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "old"));
  ASSERT_TRUE(shelf.rename("s1", "Studio"));
  ASSERT_TRUE(shelf.note("s1", "Radio A", "ada", "2.0.0"));

  auto kept = shelf.keep("https://a.example.org", "new");
  ASSERT_TRUE(kept);
  Station expected = kept->station;
  EXPECT_EQ(expected.id, "s1");
  EXPECT_EQ(expected.label, "Studio");
  EXPECT_EQ(expected.name, "Radio A");
  EXPECT_EQ(expected.who, std::nullopt);
  EXPECT_EQ(stored().stations, std::vector{expected});
  EXPECT_EQ(keys.entries.at("https://a.example.org"), "new");
}

// Addresses are compared with ==, so the second call adds s2 instead of finding s1.
TEST_F(ShelfTest, KeepMatchesTheAddressExactly) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k1"));
  ASSERT_TRUE(shelf.keep("https://A.example.org", "k2"));
  EXPECT_EQ(stored().stations.size(), 2u);
  EXPECT_EQ(keys.entries.size(), 2u);
}

// Trace: s1 is current and signed in, so s2 stays off the window; a new key for s1 keeps s1
// current as the ids match; after s1 signs out it has no kept place, so s3 becomes current.
TEST_F(ShelfTest, KeepMovesTheWindowOnlyWhenItIsNotSignedInElsewhere) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  auto second = shelf.keep("https://b.example.org", "k");
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->current);
  EXPECT_EQ(stored().current, "s1");

  // Keeping a new key for the current station keeps it current.
  EXPECT_TRUE(shelf.keep("https://a.example.org", "k2")->current);

  ASSERT_TRUE(shelf.sign_out("s1"));
  auto third = shelf.keep("https://c.example.org", "k");
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->current);
  EXPECT_EQ(stored().current, "s3");
}

// keep returns before load, so not even the book folder is made.
TEST_F(ShelfTest, AnEmptyKeyIsRefusedAndNothingIsWritten) {
  auto kept = shelf.keep("https://a.example.org", "");
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "The key is empty.");
  EXPECT_FALSE(fs::exists(dir / "book"));
  EXPECT_TRUE(keys.entries.empty());
}

// With umask 0 the modes checked below come from Shelf alone. The file keeps the key as given;
// only key_of trims it.
TEST_F(ShelfTest, AKeyTheStoreRefusesGoesToAPrivateFile) {
  keys.refuse = true;
  mode_t before = ::umask(0);
  auto kept = shelf.keep("https://a.example.org", "  key with spaces\n");
  ::umask(before);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->station.kept, Kept::File);
  EXPECT_EQ(shelf.key_file("s1"), dir / "book" / "keys" / "s1.key");
  EXPECT_EQ(read("keys/s1.key"), "  key with spaces\n");
  EXPECT_EQ(mode("keys"), 0700u);
  EXPECT_EQ(mode("keys/s1.key"), 0600u);
  // Nothing else is left in the folder, not even the file the key was written to first.
  EXPECT_EQ(std::distance(fs::directory_iterator(path("keys")), fs::directory_iterator()), 1);
  // The key read back is trimmed.
  EXPECT_EQ(shelf.key_of(kept->station), "key with spaces");

  // Once the store takes the key again, the file goes.
  keys.refuse = false;
  // Once set succeeds, keep removes the station's key file.
  EXPECT_EQ(shelf.keep("https://a.example.org", "k2")->station.kept, Kept::Keychain);
  EXPECT_FALSE(exists("keys/s1.key"));
}

// Old loose modes and an umask of 0277 must both end at 0700 for the folder and 0600 for the file.
TEST_F(ShelfTest, KeyFilesAreTheOwnersAloneWhateverTheUmaskAndTheOldModes) {
  keys.refuse = true;
  write("keys/s1.key", "old");
  ::chmod(path("keys").c_str(), 0755);
  ::chmod(path("keys/s1.key").c_str(), 0644);
  write("stations.json", R"({"next": 2, "stations": [{"id": "s1", "url": "https://a.example.org"}]})");
  mode_t before = ::umask(0277);
  auto kept = shelf.keep("https://a.example.org", "new");
  ::umask(before);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(read("keys/s1.key"), "new");
  EXPECT_EQ(mode("keys"), 0700u);
  EXPECT_EQ(mode("keys/s1.key"), 0600u);
}

// A plain file where the keys folder belongs makes the key-file path fail with the system's own
// text, and keep returns before store, so no book is written.
TEST_F(ShelfTest, AKeyThatCannotBeKeptAnywhereFailsWithTheSystemsWords) {
  keys.refuse = true;
  write("keys", "a file where the folder should be");
  auto kept = shelf.keep("https://a.example.org", "k");
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "Not a directory");
  EXPECT_FALSE(exists("stations.json"));
}

// The three reasons in turn: no kept place, a key file that cannot be read (here the keys folder
// does not exist), and the store's own error.
TEST_F(ShelfTest, KeyOfSaysWhyThereIsNoKey) {
  Station station;
  station.id = "s4";
  station.url = "https://a.example.org";
  EXPECT_EQ(shelf.key_of(station).error(), "this computer is signed out of that station");
  station.kept = Kept::File;
  EXPECT_EQ(shelf.key_of(station).error(),
            "the station's key file cannot be read: No such file or directory");
  station.kept = Kept::Keychain;
  EXPECT_EQ(shelf.key_of(station).error(), "the station's key is not in the keychain: none");
}

// The key is in its file and a stale entry sits in the store; the book says File, so the file's
// key is the one handed back, yet both places are cleared.
TEST_F(ShelfTest, SignOutForgetsTheKeyEverywhereAndKeepsTheStation) {
  keys.refuse = true;
  ASSERT_TRUE(shelf.keep("https://a.example.org", "file-key"));
  keys.refuse = false;
  keys.entries["https://a.example.org"] = "stale";
  ASSERT_TRUE(shelf.note("s1", "Radio A", "ada", std::nullopt));

  auto left = shelf.sign_out("s1");
  ASSERT_TRUE(left) << left.error();
  ASSERT_TRUE(left->held);
  EXPECT_EQ(left->held->key, "file-key");
  // who is still in the returned copy, taken before the reset, though the stored book has cleared
  // it.
  EXPECT_EQ(left->held->station.who, "ada");
  EXPECT_EQ(left->held->station.kept, Kept::File);
  EXPECT_FALSE(exists("keys/s1.key"));
  EXPECT_TRUE(keys.entries.empty());

  Book book = stored();
  EXPECT_EQ(book, left->book);
  EXPECT_EQ(book.current, "s1");
  EXPECT_EQ(book.stations.at(0).kept, std::nullopt);
  EXPECT_EQ(book.stations.at(0).who, std::nullopt);
  EXPECT_EQ(book.stations.at(0).name, "Radio A");
}

// The key is unreadable, so held is empty, but erase is still called once with the address.
TEST_F(ShelfTest, SignOutSucceedsWhenTheKeyCannotBeRead) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  keys.entries.clear();
  auto left = shelf.sign_out("s1");
  ASSERT_TRUE(left);
  EXPECT_FALSE(left->held);
  EXPECT_EQ(keys.erased, std::vector<std::string>{"https://a.example.org"});
  EXPECT_EQ(stored().stations.at(0).kept, std::nullopt);
}

// Each of these fails before store, so the book stays byte for byte as it was.
TEST_F(ShelfTest, OperationsOnAStationNotInTheList) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  std::string before = read("stations.json");
  EXPECT_EQ(shelf.sign_out("s2").error(), "That station is not in the list.");
  EXPECT_EQ(shelf.remove("s2").error(), "That station is not in the list.");
  EXPECT_EQ(shelf.rename("s2", "x").error(), "That station is not in the list.");
  EXPECT_EQ(shelf.switch_to("s2").error(), "That station is not in the list.");
  EXPECT_EQ(read("stations.json"), before);
}

// Removing s2, which is not current, leaves s1 current; removing s1 clears current, and next stays
// 3.
TEST_F(ShelfTest, RemoveClearsCurrentOnlyForTheCurrentStation) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "ka"));
  ASSERT_TRUE(shelf.keep("https://b.example.org", "kb"));
  auto other = shelf.remove("s2");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->held->key, "kb");
  EXPECT_EQ(stored().current, "s1");
  EXPECT_EQ(stored().stations.size(), 1u);

  ASSERT_TRUE(shelf.remove("s1"));
  Book book = stored();
  EXPECT_EQ(book.current, std::nullopt);
  EXPECT_TRUE(book.stations.empty());
  EXPECT_EQ(book.next, 3u);
  EXPECT_TRUE(keys.entries.empty());
}

// Runs of white space, the escaped multibyte ones included, become one space. Length is counted in
// scalar values after spacing: sixty é are 120 bytes but 60 characters and pass, while 30 x,
// spaces and 30 y become 61 characters and fail.
TEST_F(ShelfTest, RenameSpacesWordsAndCountsCharactersNotBytes) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  std::string sixty_e_acute;
  for (int i = 0; i < 60; ++i) sixty_e_acute += "é";
  const std::pair<std::string, std::optional<std::string>> accepted[] = {
      {"  Morning   show  ", "Morning show"},
      {"Late\t\nnight\xc2\xa0\xe3\x80\x80show", "Late night show"},
      {std::string(60, 'x'), std::string(60, 'x')},
      {sixty_e_acute, sixty_e_acute},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [label, kept] : accepted) {
    auto book = shelf.rename("s1", label);
    ASSERT_TRUE(book) << label;
    EXPECT_EQ(stored().stations.at(0).label, kept) << label;
  }
  ASSERT_TRUE(shelf.rename("s1", "Kept"));
  for (const std::string& label : {std::string(61, 'x'), sixty_e_acute + "é",
                                   std::string(30, 'x') + "   " + std::string(30, 'y')}) {
    EXPECT_EQ(shelf.rename("s1", label).error(), "A name here is at most 60 characters.");
  }
  EXPECT_EQ(stored().stations.at(0).label, "Kept");
}

// 130 characters are cut to the first 120: 119 two-byte ä and one b, 239 bytes. Then only white
// space, no value and an empty value each leave their field as it was.
TEST_F(ShelfTest, NoteFillsInButNeverClears) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  std::string long_name;
  for (int i = 0; i < 130; ++i) long_name += i < 119 ? "ä" : "b";
  ASSERT_TRUE(shelf.note("s1", "  " + long_name, " ada ", "1.2.3"));
  Station station = stored().stations.at(0);
  EXPECT_EQ(station.name, long_name.substr(0, 119 * 2 + 1));
  EXPECT_EQ(station.who, "ada");
  EXPECT_EQ(station.version, "1.2.3");

  ASSERT_TRUE(shelf.note("s1", "   ", std::nullopt, ""));
  EXPECT_EQ(stored().stations.at(0), station);
}

// s2 was added while s1 was signed in, so current is s1 and a note for s2 is refused; a book with
// no current refuses s1 too; a current id with no station passes that check and fails at find.
TEST_F(ShelfTest, NoteRefusesAWindowThatHasMoved) {
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  ASSERT_TRUE(shelf.keep("https://b.example.org", "k"));
  EXPECT_EQ(shelf.note("s2", "B", std::nullopt, std::nullopt).error(),
            "This window has moved to another station.");
  write("stations.json", R"({"next": 2, "stations": [{"id": "s1", "url": "https://a.example.org"}]})");
  EXPECT_EQ(shelf.note("s1", "A", std::nullopt, std::nullopt).error(),
            "This window has moved to another station.");
  write("stations.json", R"({"current": "s5", "stations": []})");
  EXPECT_EQ(shelf.note("s5", "A", std::nullopt, std::nullopt).error(),
            "That station is not in the list.");
}

// Signing s1 out does not move the window, but switch_to still can; once s1's address is refused,
// switching there fails before store.
TEST_F(ShelfTest, SwitchRefusesAnAddressThatIsNoLongerAllowed) {
  ASSERT_TRUE(shelf.keep("http://10.0.0.5", "k"));
  ASSERT_TRUE(shelf.keep("https://b.example.org", "k"));
  ASSERT_TRUE(shelf.sign_out("s1"));
  auto moved = shelf.switch_to("s2");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->current, "s2");
  EXPECT_EQ(stored().current, "s2");

  refused.insert("http://10.0.0.5");
  std::string before = read("stations.json");
  EXPECT_EQ(shelf.switch_to("s1").error(),
            "That station's address is no longer allowed. Remove it and add it again over https.");
  EXPECT_EQ(read("stations.json"), before);
}

// load drops the current station only in memory; nothing is stored.
TEST_F(ShelfTest, LoadForgetsACurrentStationThatIsNoLongerAllowedWithoutWriting) {
  ASSERT_TRUE(shelf.keep("http://10.0.0.5", "k"));
  std::string before = read("stations.json");
  refused.insert("http://10.0.0.5");
  EXPECT_EQ(shelf.load().current, std::nullopt);
  EXPECT_EQ(read("stations.json"), before);
}

// The file is exactly book_text of the book, and the temporary name is gone afterwards.
TEST_F(ShelfTest, StoreWritesTheWholeBookAndLeavesNoTemporaryFile) {
  Book book{.next = 3, .current = "s2", .stations = {}};
  ASSERT_TRUE(shelf.store(book));
  EXPECT_EQ(read("stations.json"), book_text(book));
  EXPECT_FALSE(exists("stations.json.tmp"));
  EXPECT_EQ(shelf.load(), book);
}

// A folder at the temporary name makes the replace fail; the error is a sentence with the system's
// reason, and the earlier book is still there.
TEST_F(ShelfTest, StoreFailsWithASentenceAndLeavesTheBookAsItWas) {
  Book book{.next = 5, .current = std::nullopt, .stations = {}};
  ASSERT_TRUE(shelf.store(book));
  fs::create_directories(path("stations.json.tmp"));
  auto stored = shelf.store(Book{});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "the list of stations could not be written: Is a directory");
  EXPECT_EQ(shelf.load(), book);
}

// Each text fails read_book, so load gives an empty book and leaves the file; the next keep moves
// it to the .broken name before writing. After the last round stations.json reads well, so the
// final keep leaves .broken holding "[]".
TEST_F(ShelfTest, ABrokenBookReadsAsEmptyAndIsKeptAsideAtTheNextStore) {
  for (std::string_view broken :
       {std::string_view("{\"stations\": [{\"id\": \"s1\"}]}"), std::string_view("not json"),
        std::string_view("[]")}) {
    write("stations.json", broken);
    EXPECT_EQ(shelf.load(), Book{}) << broken;
    EXPECT_EQ(read("stations.json"), broken);
    auto kept = shelf.keep("https://a.example.org", "k");
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->station.id, "s1");
    // The latest broken book replaces an older one.
    EXPECT_EQ(read("stations.json.broken"), broken);
    EXPECT_EQ(stored().stations.size(), 1u);
  }
  // A readable book is simply replaced.
  ASSERT_TRUE(shelf.keep("https://b.example.org", "k"));
  EXPECT_EQ(read("stations.json.broken"), "[]");
}

TEST_F(ShelfTest, ANewStationNeverTakesTheIdOfOneInTheBook) {
  // Books the reading rules allow that name no next number, or too small
  // a one: the next id is one past the highest in the book.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"stations": [{"id": "s1", "url": "https://a.example.org", "kept": "file"}]})", "s2"},
      {R"({"next": 0, "stations": [{"id": "s1", "url": "https://a.example.org", "kept": "file"}]})", "s2"},
      {R"({"next": 2, "stations": [{"id": "s1", "url": "https://a.example.org", "kept": "file"},
                                  {"id": "s7", "url": "https://c.example.org"}]})", "s8"},
      // Ids of other forms name no number to step past.
      {R"({"stations": [{"id": "s1", "url": "https://a.example.org", "kept": "file"},
                        {"id": "s01x", "url": "https://c.example.org"}]})", "s2"},
  };
  // With the store refusing, each keep writes a key file, which shows that s1's existing file is
  // not overwritten.
  keys.refuse = true;
  for (const auto& [text, id] : cases) {
    fs::remove_all(dir / "book");
    write("stations.json", text);
    write("keys/s1.key", "key-a");
    auto kept = shelf.keep("https://b.example.org", "key-b");
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->station.id, id) << text;
    EXPECT_EQ(read("keys/s1.key"), "key-a") << text;
    Book book = stored();
    ASSERT_NE(book.find("s1"), nullptr);
    EXPECT_EQ(shelf.key_of(*book.find("s1")), "key-a") << text;
  }
}

// keep reports full only when the number it would give is the largest uint32, so this book reads
// with next at that value; keep stops before the store is touched or the book written.
TEST_F(ShelfTest, ABookWithNoNumberLeftTakesNoNewStation) {
  write("stations.json", R"({"stations": [{"id": "s4294967295", "url": "https://a.example.org"}]})");
  std::string before = read("stations.json");
  auto kept = shelf.keep("https://b.example.org", "k");
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "The list of stations is full.");
  EXPECT_EQ(read("stations.json"), before);
  EXPECT_TRUE(keys.entries.empty());
  // A station already in the book still takes a new key.
  EXPECT_TRUE(shelf.keep("https://a.example.org", "k"));
}

// None of these ids has the book's form, so load clears their kept place, key_of and keep fail at
// key_name, and sign_out still succeeds with no key held. The file outside the book folder must be
// untouched at the end, while s12 still names its key file.
TEST_F(ShelfTest, AnIdThatIsNotTheBooksNamesNoKeyFile) {
  fs::create_directories(dir / "server");
  std::ofstream(dir / "server" / "secret.key") << "outside";
  write("keys/placeholder", "");
  for (std::string_view id : {"../../server/secret", "s1/../../../server/secret", "", "s", "s01", "s1 ", "S1", "s+1",
                              "s4294967296"}) {
    write("stations.json", R"({"current": ")" + std::string(id) + R"(", "stations": [{"id": ")" + std::string(id) +
                               R"(", "url": "https://a.example.org", "kept": "file"}]})");
    // Such a station reads as signed out: there is no file its key could be in.
    Book book = shelf.load();
    ASSERT_EQ(book.stations.size(), 1u) << id;
    EXPECT_EQ(book.stations[0].kept, std::nullopt) << id;
    Station station = book.stations[0];
    station.kept = Kept::File;
    EXPECT_EQ(shelf.key_of(station).error(), "this computer is signed out of that station") << id;

    keys.refuse = true;
    auto kept = shelf.keep("https://a.example.org", "new");
    ASSERT_FALSE(kept) << id;
    EXPECT_EQ(kept.error(), "the key could not be kept: that station's id cannot name a key file") << id;
    keys.refuse = false;

    auto left = shelf.sign_out(id);
    ASSERT_TRUE(left) << id << ": " << left.error();
    EXPECT_FALSE(left->held) << id;
  }
  std::ifstream in(dir / "server" / "secret.key");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
  EXPECT_EQ(shelf.key_file("s12"), dir / "book" / "keys" / "s12.key");
}

// Opening a FIFO for reading waits for a writer, so the load must finish without one; the book
// then reads as missing and is migrated from last-station.txt, and that store puts the FIFO aside.
TEST_F(ShelfTest, AFifoForABookIsAnUnreadableBook) {
  plant_fifo(path("stations.json"));
  write("last-station.txt", "https://last.example.org");
  Book book;
  ASSERT_TRUE(finishes_in_time(path("stations.json"), [&] { book = shelf.load(); }));
  ASSERT_EQ(book.stations.size(), 1u);
  EXPECT_EQ(book.stations[0].url, "https://last.example.org");
  // The store that follows keeps the FIFO aside and writes a real book.
  EXPECT_EQ(stored(), book);
  EXPECT_TRUE(fs::is_fifo(path("stations.json.broken")));
}

// A FIFO at either older file yields an empty book, not the placeholder with next 9.
TEST_F(ShelfTest, FifosForTheOlderFilesAreUnreadable) {
  for (std::string name : {"station.json", "last-station.txt"}) {
    fs::remove_all(dir / "book");
    plant_fifo(path(name));
    Book book{.next = 9};
    EXPECT_TRUE(finishes_in_time(path(name), [&] { book = shelf.load(); })) << name;
    EXPECT_EQ(book, Book{}) << name;
  }
}

// Neither a FIFO nor a link at the key file's name is read as the key.
TEST_F(ShelfTest, AKeyFileThatIsNotAFileIsUnreadable) {
  keys.refuse = true;
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  Station station = stored().stations.at(0);
  fs::remove(path("keys/s1.key"));
  plant_fifo(path("keys/s1.key"));
  Result<std::string> key;
  ASSERT_TRUE(finishes_in_time(path("keys/s1.key"), [&] { key = shelf.key_of(station); }));
  ASSERT_FALSE(key);
  EXPECT_TRUE(key.error().starts_with("the station's key file cannot be read: ")) << key.error();

  // A link to a file elsewhere is not followed.
  fs::remove(path("keys/s1.key"));
  std::ofstream(dir / "elsewhere") << "not the key";
  fs::create_symlink(dir / "elsewhere", path("keys/s1.key"));
  EXPECT_TRUE(shelf.key_of(station).error().starts_with("the station's key file cannot be read: "));
}

// symlink_status makes even a dangling link count as present, so the check shows the link itself
// is gone.
TEST_F(ShelfTest, ALinkPlantedAsTheTemporaryBookIsNotWrittenThrough) {
  std::ofstream(dir / "elsewhere") << "untouched";
  write("stations.json", book_text(Book{}));
  fs::create_symlink(dir / "elsewhere", path("stations.json.tmp"));
  ASSERT_TRUE(shelf.keep("https://a.example.org", "k"));
  std::ifstream in(dir / "elsewhere");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
  EXPECT_EQ(stored().stations.size(), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path("stations.json.tmp"))));
}

// keys is a link to another folder: reading, keeping and signing out must leave that folder's one
// file, its contents and its 0755 mode as they were.
TEST_F(ShelfTest, AKeysFolderThatIsALinkIsNeitherFollowedNorChanged) {
  fs::create_directories(dir / "elsewhere");
  ::chmod((dir / "elsewhere").c_str(), 0755);
  std::ofstream(dir / "elsewhere" / "s1.key") << "outside";
  write("stations.json",
        R"({"next": 2, "current": "s1", "stations": [{"id": "s1", "url": "https://a.example.org", "kept": "file"}]})");
  fs::create_symlink(dir / "elsewhere", path("keys"));

  EXPECT_TRUE(shelf.key_of(stored().stations.at(0)).error().starts_with("the station's key file cannot be read: "));
  keys.refuse = true;
  auto kept = shelf.keep("https://a.example.org", "new");
  ASSERT_FALSE(kept);
  ASSERT_TRUE(shelf.sign_out("s1"));

  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator()), 1);
  std::ifstream in(dir / "elsewhere" / "s1.key");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
  struct stat found;
  ASSERT_EQ(::stat((dir / "elsewhere").c_str(), &found), 0);
  EXPECT_EQ(found.st_mode & 07777, 0755u);
}

// Only root can hand the folder over, so others skip. keep fails with the system's text, and
// nothing is written into that folder.
TEST_F(ShelfTest, AKeysFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  fs::create_directories(path("keys"));
  ASSERT_EQ(::chown(path("keys").c_str(), 65534, 65534), 0);
  keys.refuse = true;
  auto kept = shelf.keep("https://a.example.org", "k");
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "Operation not permitted");
  EXPECT_TRUE(fs::is_empty(path("keys")));
}

// The rename moves the link itself, and a link does not count as the key file, so the station
// comes out signed out and the target's mode is unchanged.
TEST_F(ShelfTest, MigrationLeavesALinkedKeyFileAndItsTargetAlone) {
  std::ofstream(dir / "elsewhere") << "outside";
  ::chmod((dir / "elsewhere").c_str(), 0644);
  write("station.json", R"({"url": "https://old.example.org", "kept": "file"})");
  fs::create_symlink(dir / "elsewhere", path("station.key"));
  Book book = shelf.load();
  ASSERT_EQ(book.stations.size(), 1u);
  EXPECT_EQ(book.stations[0].kept, std::nullopt);
  EXPECT_EQ(mode("../elsewhere"), 0644u);
}

TEST_F(ShelfTest, MigratesAnOlderStationWithAKeyFile) {
  write("station.json", R"({"url": "https://old.example.org", "kept": "file", "extra": 1})");
  write("station.key", "old-key\n");
  write("last-station.txt", "https://other.example.org");
  Book book = shelf.load();
  Station station;
  station.id = "s1";
  station.url = "https://old.example.org";
  station.kept = Kept::File;
  EXPECT_EQ(book, (Book{.next = 2, .current = "s1", .stations = {station}}));
  EXPECT_EQ(stored(), book);
  EXPECT_FALSE(exists("station.json"));
  EXPECT_FALSE(exists("station.key"));
  EXPECT_EQ(read("keys/s1.key"), "old-key\n");
  EXPECT_EQ(mode("keys/s1.key"), 0600u);
  EXPECT_EQ(shelf.key_of(station), "old-key");
  EXPECT_TRUE(exists("last-station.txt"));
}

TEST_F(ShelfTest, MigrationTakesWhatTheOlderFilesAllow) {
  struct Case {
    std::optional<std::string> legacy, last;
    std::optional<std::string> url;
    std::optional<Kept> kept;
  };
  const Case cases[] = {
      {R"({"url": "https://old.example.org", "kept": "keychain"})", std::nullopt,
       "https://old.example.org", Kept::Keychain},
      // A key file that is missing leaves the station signed out.
      {R"({"url": "https://old.example.org", "kept": "file"})", std::nullopt,
       "https://old.example.org", std::nullopt},
      {std::nullopt, "  https://last.example.org \n", "https://last.example.org", std::nullopt},
      {R"({"url": "https://refused.example.org", "kept": "keychain"})", "https://last.example.org",
       "https://last.example.org", std::nullopt},
      {"broken", "https://last.example.org", "https://last.example.org", std::nullopt},
      {std::nullopt, " \n", std::nullopt, std::nullopt},
      {std::nullopt, "https://refused.example.org", std::nullopt, std::nullopt},
  };
  refused.insert("https://refused.example.org");
  for (const auto& [legacy, last, url, kept] : cases) {
    fs::remove_all(dir / "book");
    if (legacy) write("station.json", *legacy);
    if (last) write("last-station.txt", *last);
    Book book = shelf.load();
    // Without an address migrate returns an empty book before storing anything.
    if (!url) {
      EXPECT_EQ(book, Book{});
      EXPECT_FALSE(exists("stations.json"));
      continue;
    }
    ASSERT_EQ(book.stations.size(), 1u) << *url;
    EXPECT_EQ(book.stations[0].url, *url);
    EXPECT_EQ(book.stations[0].kept, kept) << *url;
    EXPECT_EQ(stored(), book);
    // Migration never removes last-station.txt, so it exists exactly when the case planted it.
    EXPECT_EQ(exists("last-station.txt"), last.has_value());
  }
}

}  // namespace
}  // namespace tarnwell
