/*
 * Tests open_link by putting a shell script named xdg-open first on PATH, in a folder of its own
 * for each test, that writes the address it receives to a record file, then reading that file
 * back. The cases check that the address handed over has been normalised, that the opener's
 * process is reaped, that refused addresses never start the opener, and what sentence comes back
 * when no opener can be found. SetUp and TearDown change PATH for each test and then restore it.
 */
#include "open/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// A stand-in opener on PATH that writes the address it was given to a file.
class OpenLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the process id, so test processes running at the same time do not
    // share one.
    dir = fs::temp_directory_path() / ("open-test-" + std::to_string(::getpid()));
    fs::create_directories(dir / "bin");
    record = dir / "opened";
    std::ofstream script(dir / "bin" / "xdg-open");
    // The script writes to a ".part" file and then renames it, so the record only appears once it
    // is complete and opened() never reads half an address.
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".part'\n"
           << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    script.close();
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    // PATH is kept here so that TearDown can put it back.
    saved_path = std::getenv("PATH");
    ::setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path.c_str(), 1);
    fs::remove_all(dir);
  }

  std::string opened() {
    // Waits at most 500 × 10 ms, about 5 s, for the record. If it never appears, the read below
    // answers an empty string, so the test fails on the comparison and does not hang.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir, record;
  std::string saved_path;
};

TEST_F(OpenLinkTest, HandsTheNormalisedAddressToTheOpener) {
  // The cases show the normalising: surrounding spaces are trimmed, scheme and host are
  // lowercased, an empty path becomes "/", and port, query and fragment are kept as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"  https://station.example.org/help  ", "https://station.example.org/help"},
      {"HTTPS://Station.EXAMPLE.org", "https://station.example.org/"},
      {"http://127.0.0.1:8080/x?y#z", "http://127.0.0.1:8080/x?y#z"},
  };
  for (const auto& [input, handed] : cases) {
    // The record is removed first so each case reads only the address it caused.
    fs::remove(record);
    auto answer = open_link(input);
    ASSERT_TRUE(answer.has_value()) << input;
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(opened(), handed);
  }
}

TEST_F(OpenLinkTest, TheOpenerIsReapedOnceItHasFinished) {
  ASSERT_TRUE(open_link("https://station.example.org").has_value());
  // Waiting for the record ensures the opener has run before the test looks for leftover children.
  opened();
  // The opener's child must not linger unreaped: once it is gone, this
  // process has no child left to wait for.
  bool reaped = false;
  for (int i = 0; i < 500 && !reaped; ++i) {
    // With WNOHANG, waitpid fails with ECHILD only once this process has no children at all, so
    // the loop gives up after about 5 s.
    reaped = ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(reaped);
}

TEST_F(OpenLinkTest, RefusesWhatIsNotAWebAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:desk@station.example.org", "only http and https addresses are opened"},
      {"file:///etc/passwd", "only http and https addresses are opened"},
      {"ftp://station.example.org/", "only http and https addresses are opened"},
      {"station.example.org", "that is not a web address"},
      {"", "that is not a web address"},
      {"http://", "that is not a web address"},
  };
  for (const auto& [input, sentence] : cases) {
    auto answer = open_link(input);
    ASSERT_FALSE(answer.has_value()) << input;
    EXPECT_EQ(answer.error(), sentence) << input;
  }
  // None of the refused addresses started the opener, so no record was ever written.
  EXPECT_FALSE(fs::exists(record));
}

TEST_F(OpenLinkTest, SaysSoWhenNoOpenerIsInstalled) {
  // Only the stand-in's folder is searched, and it is empty now.
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  fs::remove(dir / "bin" / "xdg-open");
  auto answer = open_link("https://station.example.org");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "no browser could be opened: No such file or directory");
}

}  // namespace
}  // namespace tarnwell
