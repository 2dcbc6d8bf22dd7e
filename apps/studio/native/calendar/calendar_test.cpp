/*
 * Tests the calendar text checks, path expansion, reading a pasted path, saving into the Downloads
 * folder, finding that folder from the desktop settings, and registering the two commands. The
 * fixture gives each test its own root with a home and a config folder, points HOME and
 * XDG_CONFIG_HOME at them, and writes a user-dirs.dirs that names ~/Downloads without creating it.
 * Environment variables are restored and the root removed after each test. Reads are checked by
 * the name and text in the JSON answer or by the exact refusal sentence; saves are checked by the
 * paths returned, the files left and their bytes and permissions.
 */
#include "calendar/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "calendar/commands.h"
#include "calendar/path.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// CRLF line ends and non-ASCII characters let reads and saves show that bytes come back unchanged.
const std::string calendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nSUMMARY:Café – “Breakfast”\r\nEND:VCALENDAR\r\n";

// A calendar text of exactly the given size.
std::string calendar_of_size(std::size_t size) {
  // The text starts with the begin line so that it passes the calendar check, then is padded with
  // 'x': calendar_of_size(20) is the 17-byte begin line plus 3 x's. Sizes under 17 would cut the
  // begin line.
  std::string text = "BEGIN:VCALENDAR\r\n";
  text.resize(size, 'x');
  return text;
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The refusal, or a line that shows what was answered instead.
std::string error_of(const Answer& answer) {
  // Flattens either outcome to one string so each case is one EXPECT_EQ against the sentence.
  return answer ? "(answered " + answer->dump() + ")" : answer.error();
}

// Each test runs with its own home folder and desktop settings, whose
// user-directories file names ~/Downloads.
class CalendarTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests and parallel runs from sharing a folder; any
    // leftover from an earlier run is removed first.
    root = fs::temp_directory_path() /
           ("calendar-test-" + std::to_string(::getpid()) + "-" + test->name());
    fs::remove_all(root);
    home = root / "home";
    config = root / "config";
    downloads = home / "Downloads";
    fs::create_directories(home);
    fs::create_directories(config);
    // Downloads itself is not made here, so the save tests can check that a save makes it, or that
    // a refused save leaves it absent.
    write_file(config / "user-dirs.dirs", "# written by the desktop\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    remember("HOME", home);
    remember("XDG_CONFIG_HOME", config);
  }

  void TearDown() override {
    // An entry with no value means the variable was unset before the test, so it is unset again.
    for (const auto& [name, value] : saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code ignored;
    // The error_code overload keeps TearDown from throwing when something cannot be removed.
    fs::remove_all(root, ignored);
  }

  void remember(const std::string& name, const fs::path& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is saved before setenv overwrites it.
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> found;
    // Only file names are kept, sorted, so comparisons do not depend on the order the folder lists
    // them.
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path root, home, config, downloads;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(CalendarText, TheCalendarTestSkipsByteOrderMarksThenWhiteSpace) {
  const std::pair<std::string, bool> cases[] = {
      {"BEGIN:VCALENDAR", true},
      {"begin:vCalendar\r\nVERSION:2.0", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF\r\n \tBEGIN:VCALENDAR", true},
      // No-break space, ideographic space and line separator are white space too.
      {"\xC2\xA0\xE3\x80\x80\xE2\x80\xA8" "BEGIN:VCALENDAR", true},
      {"BEGIN:VCALENDA", false},
      {"\xEF\xBB\xBF" "BEGIN:VCALENDA  ", false},
      // A byte-order mark after white space is not skipped.
      {" \xEF\xBB\xBF" "BEGIN:VCALENDAR", false},
      {"BEGIN: VCALENDAR", false},
      // Only ASCII letters match without regard to case.
      {"BEG\xC4\xB0N:VCALENDAR", false},
      {"BEGIN:VEVENT\r\nBEGIN:VCALENDAR", false},
      {"\xEF\xBB\xBF", false},
      {"", false},
  };
  // The text is streamed after a failure to name the case that failed.
  for (const auto& [text, passes] : cases) EXPECT_EQ(is_calendar(text), passes) << text;
}

// Only the last name counts: it must have something before a case-blind ".ics", so "..ics" passes
// but ".ics", a trailing slash or a folder named a.ics do not.
TEST(CalendarText, TheIcsTestLooksAtThePlainLastName) {
  const std::pair<std::string, bool> cases[] = {
      {"/a/b.ics", true},      {"/a/Week.ICS", true},  {"/a/My Shows.iCs", true},
      {"/a/..ics", true},      {"/a/b.c.ics", true},   {"/a/.ics", false},
      {"/a/.ICS", false},      {"/a/b.ics/", false},   {"/a/b.icsx", false},
      {"/a/b.ic", false},      {"/a/ics", false},      {"/a/..", false},
      {"/a.ics/b", false},     {"/", false},           {"", false},
  };
  for (const auto& [path, passes] : cases) EXPECT_EQ(is_ics(path), passes) << path;
}

TEST(CalendarText, PathsAreExpandedAroundTheHomeFolder) {
  struct Case {
    std::string given;
    // nullopt stands for a computer that names no home folder.
    std::optional<std::string_view> home;
    std::string expected;  // the path, or the sentence
  };
  const Case cases[] = {
      {"~", "/h/u", "/h/u"},
      {"~/a.ics", "/h/u/", "/h/u/a.ics"},
      {"~\\a.ics", "/h/u", "/h/u/a.ics"},
      {"~//etc/a.ics", "/h/u", "/h/u//etc/a.ics"},
      {"~/a.ics", std::nullopt, "This computer names no home folder: give the whole path."},
      {"~", std::nullopt, "This computer names no home folder: give the whole path."},
      {"/abs/a.ics", std::nullopt, "/abs/a.ics"},
      {"file:///a/100%25%zz%4.ics", std::nullopt, "/a/100%%zz%4.ics"},
      // The second character is ':', as on a drive letter, so no "/" is put in front.
      {"file:///%C3%A9:x.ics", std::nullopt,
       "Give the whole path of the file, from the top folder or from ~."},
      {"file:///%C3%A9x.ics", std::nullopt, "/\xC3\xA9x.ics"},
  };
  for (const auto& [given, home, expected] : cases) {
    auto path = expand_path(given, home);
    // The path or the sentence is compared with the same field, so one table holds both.
    EXPECT_EQ(path ? *path : path.error(), expected) << given;
  }
}

TEST_F(CalendarTest, ReadsTheFileThePathNames) {
  fs::create_directories(downloads);
  write_file(downloads / "Week.ICS", calendar);
  write_file(home / "My Shows.ics", "BEGIN:VCALENDAR\r\nX-NAME:shows\r\n");
  write_file(home / "bad%FF.ics", "BEGIN:VCALENDAR\r\nX-NAME:percent\r\n");
  const std::string marked = "\xEF\xBB\xBF\r\n  begin:vcalendar\r\nEND:VCALENDAR\r\n";
  write_file(home / "marked.ics", marked);
  fs::create_symlink("Downloads/Week.ICS", home / "link.ics");
  // A file of exactly calendar_read_limit bytes is read; over.ics, one byte larger, is refused in
  // the next test.
  const std::string largest = calendar_of_size(calendar_read_limit);
  write_file(home / "largest.ics", largest);

  const std::string h = home.string();
  struct Case {
    std::string given, name, text;
  };
  // Each pasted form, whether quoted, after "Saved as", with a .. step, or as a file address with
  // or without localhost, must lead to the same file and name.
  const Case cases[] = {
      {"\"~/Downloads/Week.ICS\"", "Week.ICS", calendar},
      {"  Saved as " + h + "/Downloads/Week.ICS\n", "Week.ICS", calendar},
      {"Saved as '~/Downloads/Week.ICS'", "Week.ICS", calendar},
      {h + "/Downloads/../Downloads/Week.ICS", "Week.ICS", calendar},
      {"file://" + h + "/My%20Shows.ics", "My Shows.ics", "BEGIN:VCALENDAR\r\nX-NAME:shows\r\n"},
      {"file://localhost" + h + "/My%20Shows.ics", "My Shows.ics", "BEGIN:VCALENDAR\r\nX-NAME:shows\r\n"},
      // %FF alone is not UTF-8, so the address is taken as written.
      {"file://" + h + "/bad%FF.ics", "bad%FF.ics", "BEGIN:VCALENDAR\r\nX-NAME:percent\r\n"},
      {"~/marked.ics", "marked.ics", marked},
      // The name is the one the user gave, not the one the link leads to.
      {"~/link.ics", "link.ics", calendar},
      {"~/largest.ics", "largest.ics", largest},
  };
  for (const auto& [given, name, text] : cases) {
    auto answer = calendar_read(given);
    ASSERT_TRUE(answer.has_value()) << given << ": " << answer.error();
    // Compared through dump so that key order and escaping match too.
    EXPECT_EQ(answer->dump(), (Json{{"name", name}, {"text", text}}).dump()) << given;
  }
}

TEST_F(CalendarTest, RefusesWithTheSentenceForEachFault) {
  // Each file below is made to meet exactly one refusal.
  write_file(home / "empty.ics", "");
  write_file(home / "latin1.ics", "BEGIN:VCALENDAR\r\nSUMMARY:Caf\xE9\r\n");
  write_file(home / "notes.ics", "SUMMARY:no begin line\r\n");
  write_file(home / "notes.txt", calendar);
  write_file(home / ".ics", calendar);
  write_file(home / "over.ics", calendar_of_size(calendar_read_limit + 1));
  // x.ics looks like a calendar by name but leads to notes.txt; dangling.ics leads nowhere.
  fs::create_symlink("notes.txt", home / "x.ics");
  fs::create_symlink("missing.ics", home / "dangling.ics");
  fs::create_directories(home / "y.ics");

  const std::string nothing = "Paste the path of a calendar file (.ics).";
  const std::string not_path = "That is not a path.";
  const std::string not_whole = "Give the whole path of the file, from the top folder or from ~.";
  const std::string only_ics = "Only a calendar file is read: its name must end in .ics.";
  const std::pair<std::string, std::string> cases[] = {
      {"", nothing},
      {" \t\r\n\xE2\x80\x83", nothing},
      {"Saved as \"\"", nothing},
      {std::string("~/a\0b.ics", 9), not_path},
      // Cut at the NUL, this path would name empty.ics.
      {"file://" + home.string() + "/empty.ics%00/a.ics", not_path},
      {"shows.ics", not_whole},
      {"\"Saved as ~/notes.ics\"", not_whole},
      {"file://server/shows.ics", not_whole},
      {"file:///C:/shows.ics", not_whole},
      {"~user/shows.ics", not_whole},
      {"~/notes.txt", only_ics},
      {"~/.ics", only_ics},
      {"~/y.ics/", only_ics},
      {"~", only_ics},
      // A link named .ics leads to a file whose name does not end in .ics.
      {"~/x.ics", only_ics},
      {"~/missing.ics", "No file is at that path."},
      {"~/dangling.ics", "No file is at that path."},
      {"~/notes.txt/a.ics", "That file could not be read."},
      {"~/y.ics", "That is a folder, not a file."},
      {"~/empty.ics", "That file is empty."},
      {"~/over.ics",
       "That file is larger than 1 MB. Export a shorter range of dates, or one calendar at a time."},
      {"~/latin1.ics", "That file is not text in UTF-8, so it is not a calendar file we can read."},
      {"~/notes.ics", "That is not a calendar file: it does not begin with BEGIN:VCALENDAR."},
  };
  for (const auto& [given, sentence] : cases) EXPECT_EQ(error_of(calendar_read(given)), sentence) << given;
}

TEST_F(CalendarTest, APipeNamedIcsIsRefusedWithoutWaitingForAWriter) {
  fs::path pipe = home / "live.ics";
  // Opening a pipe for reading blocks until a writer opens it, so a read that opens it plainly
  // would hang here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Run on its own thread so the test can give up after five seconds instead of hanging.
  auto answer = std::async(std::launch::async, [] { return calendar_read("~/live.ics"); });
  if (answer.wait_for(5s) != std::future_status::ready) {
    // Become the writer the read is waiting for, so that the test can end.
    ::close(::open(pipe.c_str(), O_WRONLY));
    answer.wait();
    FAIL() << "calendar_read waited for a writer on a pipe";
  }
  EXPECT_EQ(error_of(answer.get()), "That is not a file that can be read.");
}

TEST_F(CalendarTest, AFileThisUserMayNotReadIsNamedAsSuch) {
  // Root passes permission checks, so the refusal could not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  write_file(home / "locked.ics", calendar);
  fs::permissions(home / "locked.ics", fs::perms::none);
  fs::create_directories(home / "shut");
  write_file(home / "shut" / "inside.ics", calendar);
  fs::permissions(home / "shut", fs::perms::none);
  const std::string sentence = "This app is not allowed to read that file.";
  EXPECT_EQ(error_of(calendar_read("~/locked.ics")), sentence);
  EXPECT_EQ(error_of(calendar_read("~/shut/inside.ics")), sentence);
  // Search permission is given back so that TearDown can enter the folder and remove it.
  fs::permissions(home / "shut", fs::perms::owner_all);
}

TEST_F(CalendarTest, SavesNewFilesInTheDownloadsFolderNeverOverwriting) {
  ::mode_t old_mask = ::umask(022);
  // A byte-order mark in front shows that the save keeps the text byte for byte.
  const std::string text = "\xEF\xBB\xBF" + calendar;
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i) {
    auto answer = calendar_save("schedule.ics", text);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    answers.push_back(answer->get<std::string>());
  }
  ::umask(old_mask);

  // Later saves of the same name get " (2)", " (3)" before ".ics" instead of overwriting.
  const std::vector<std::string> expected = {(downloads / "schedule.ics").string(),
                                             (downloads / "schedule (2).ics").string(),
                                             (downloads / "schedule (3).ics").string()};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(files_in(downloads).size(), 3u);
  for (const auto& path : expected) {
    EXPECT_EQ(read_file(path), text) << path;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644)) << path;
  }
}

TEST_F(CalendarTest, TheLongestNameAndTheLargestTextAreSaved) {
  // A 100-character stem is the longest name accepted; 101 is refused in
  // RefusedSavesLeaveNothingBehind.
  const std::string longest = std::string(100, 'a') + ".ics";
  const std::string largest = calendar_of_size(calendar_save_limit);
  const std::pair<std::string, std::string> cases[] = {
      {"a.ics", calendar}, {"morning-show-2.ics", calendar}, {longest, calendar}, {"large.ics", largest}};
  for (const auto& [name, text] : cases) {
    auto answer = calendar_save(name, text);
    ASSERT_TRUE(answer.has_value()) << name << ": " << answer.error();
    EXPECT_EQ(answer->get<std::string>(), (downloads / name).string());
    EXPECT_EQ(read_file(downloads / name), text) << name;
  }
}

TEST_F(CalendarTest, AfterNinetyNineNamesTheSaveIsRefusedAndNothingChanges) {
  fs::create_directories(downloads);
  write_file(downloads / "schedule.ics", "old 1");
  // With schedule.ics and (2) to (99), 1 + 98 = 99 files; the next save has no name left and is
  // refused without touching any of them.
  for (int n = 2; n <= 99; ++n) {
    write_file(downloads / ("schedule (" + std::to_string(n) + ").ics"), "old " + std::to_string(n));
  }
  EXPECT_EQ(error_of(calendar_save("schedule.ics", calendar)),
            "there are already 99 files named schedule.ics in " + downloads.string());
  EXPECT_EQ(files_in(downloads).size(), 99u);
  EXPECT_EQ(read_file(downloads / "schedule.ics"), "old 1");
  EXPECT_EQ(read_file(downloads / "schedule (99).ics"), "old 99");
}

TEST_F(CalendarTest, ALinkInTheWayIsPassedByNotFollowed) {
  fs::create_directories(downloads);
  // The link's target does not exist; the save passes the name by and writes (2), and the target
  // staying absent shows the link was not followed.
  fs::create_symlink(root / "outside.ics", downloads / "schedule.ics");
  auto answer = calendar_save("schedule.ics", calendar);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->get<std::string>(), (downloads / "schedule (2).ics").string());
  EXPECT_FALSE(fs::exists(root / "outside.ics"));
}

TEST_F(CalendarTest, RefusedSavesLeaveNothingBehind) {
  const std::string named_for = "a calendar file is named for the schedule or a show's path";
  const std::string ends_in = "a calendar file's name ends in .ics";
  const std::pair<std::string, std::string> names[] = {
      {"Schedule.ics", named_for},
      {"schedule.ICS", ends_in},
      {"schedule", ends_in},
      {"ics", ends_in},
      {"", ends_in},
      {".ics", named_for},
      {"-schedule.ics", named_for},
      {"a/b.ics", named_for},
      {"../schedule.ics", named_for},
      {"my show.ics", named_for},
      {"caf\xC3\xA9.ics", named_for},
      {"my_show.ics", named_for},
      {std::string(101, 'a') + ".ics", named_for},
  };
  for (const auto& [name, phrase] : names) EXPECT_EQ(error_of(calendar_save(name, calendar)), phrase) << name;

  const std::pair<std::string, std::string> texts[] = {
      {calendar_of_size(calendar_save_limit + 1), "that is too large to be a calendar file"},
      {"SUMMARY:no begin line", "that is not a calendar file"},
      {"", "that is not a calendar file"},
  };
  for (const auto& [text, phrase] : texts) {
    EXPECT_EQ(error_of(calendar_save("schedule.ics", text)), phrase) << text.substr(0, 40);
  }
  // No refused name or text makes the Downloads folder, so all the checks come before it is made.
  EXPECT_FALSE(fs::exists(downloads));
}

TEST_F(CalendarTest, ADownloadsFolderThatCannotBeMadeIsNamed) {
  // A plain file where the folder should be makes creating it fail with ENOTDIR.
  write_file(downloads, "a file where the folder should be");
  EXPECT_EQ(error_of(calendar_save("schedule.ics", calendar)),
            downloads.string() + " could not be made: " + std::strerror(ENOTDIR));
}

TEST_F(CalendarTest, AFailedWriteRemovesItsOwnFile) {
  fs::create_directories(downloads);
  // A file-size limit makes the write fail part way; the signal it would
  // raise is ignored so that the failure comes back as an error.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // 4096 bytes is far below the 64 KiB text, so the write stops with EFBIG.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto answer = calendar_save("schedule.ics", calendar_of_size(64 * 1024));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(error_of(answer), std::string("the file could not be written: ") + std::strerror(EFBIG));
  // The part-written file is gone, not left beside the others.
  EXPECT_TRUE(files_in(downloads).empty());
}

TEST_F(CalendarTest, TheDownloadsFolderComesFromTheDesktopSettings) {
  const fs::path elsewhere = root / "elsewhere";
  // Spaces around "=", escaped quotes, $HOME expansion and a later line overriding an earlier one
  // are honoured; an unclosed, relative, commented or absent value falls back to home.
  const std::pair<std::string, fs::path> cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home / "Downloads"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR = \"" + elsewhere.string() + "/My Files\"",
       elsewhere / "My Files"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Got \\\"it\\\"\"\n", home / "Got \"it\""},
      {"XDG_DOWNLOAD_DIR=\"/first\"\nXDG_DOWNLOAD_DIR=\"$HOME/second\"\n", home / "second"},
      // "$HOME/" is the desktop's way of naming none, and relative values are ignored.
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home},
      {"XDG_DOWNLOAD_DIR=\"Downloads\"\n", home},
      {"XDG_DOWNLOAD_DIR=\"$HOME/unclosed\n", home},
      {"# XDG_DOWNLOAD_DIR=\"/commented\"\n", home},
      {"", home},
  };
  for (const auto& [contents, expected] : cases) {
    // Each case rewrites the file the fixture made, in place.
    write_file(config / "user-dirs.dirs", contents);
    auto folder = downloads_folder();
    ASSERT_TRUE(folder.has_value()) << contents;
    EXPECT_EQ(*folder, expected) << contents;
  }

  // Without XDG_CONFIG_HOME the settings are looked for under ~/.config.
  ::unsetenv("XDG_CONFIG_HOME");
  fs::create_directories(home / ".config");
  write_file(home / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  // value_or("") turns a missing folder into an empty path, which fails the comparison instead of
  // throwing.
  EXPECT_EQ(downloads_folder().value_or(""), home / "Fetched");
  fs::remove(home / ".config" / "user-dirs.dirs");
  // With the settings file gone, the folder falls back to home.
  EXPECT_EQ(downloads_folder().value_or(""), home);
}

TEST(CalendarCommands, BothAreRegisteredForTheMainThreadWithStringArguments) {
  Registry registry;
  add_calendar_commands(registry);
  // Parameter names are listed in order, so the order is checked as well as the names.
  const std::pair<std::string, std::vector<std::string>> commands[] = {
      {"calendar_read", {"path"}}, {"calendar_save", {"name", "text"}}};
  for (const auto& [name, params] : commands) {
    const Command* command = registry.find(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->runs, Runs::Main) << name;
    std::vector<std::string> found;
    for (const auto& param : command->params) {
      EXPECT_EQ(param.type, Arg::String) << name << " " << param.name;
      found.push_back(param.name);
    }
    EXPECT_EQ(found, params) << name;
  }
}

}  // namespace
}  // namespace tarnwell
