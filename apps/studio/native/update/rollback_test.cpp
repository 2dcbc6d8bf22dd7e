/*
 * Tests the update_rollback command through the UpdateTest fixture. A rollback that succeeds must
 * put the kept earlier AppImage in place as a runnable program, restart once, clear the kept copy
 * and mark the version left behind as skipped. Each case that cannot roll back must return its own
 * sentence and leave the running program, the update memory and the kept copy as they were, with
 * no restart.
 */
#include "update/commands.h"

#include <gtest/gtest.h>

#include "update/test_update.h"

namespace tarnwell {
namespace {

using namespace testing;

TEST_F(UpdateTest, RollsBackToTheKeptCopyAndMarksTheVersionLeftBehind) {
  fs::create_directories(data());
  // The kept copy is written with mode 0600, so the mode check after the rollback shows that the
  // program_mode was set on the restored file.
  write(data() / "previous.AppImage", earlier_program, 0600);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  // A 204 manifest offers no update, yet the check still reports the kept version.
  manifest({204, ""});
  EXPECT_EQ(expect_ok(call("update_check"))["previous"], "1.0.5");

  EXPECT_EQ(expect_ok(call("update_rollback")), Json(nullptr));
  EXPECT_EQ(shell.restarts.load(), 1);
  EXPECT_EQ(read(appimage), earlier_program);
  EXPECT_EQ(mode_of(appimage), program_mode);
  EXPECT_EQ(run(appimage), "1.0.5\n");
  // After the rollback, nothing is kept to go back to, and 1.1.0, the version that was running, is
  // skipped.
  EXPECT_EQ(read(data() / "updates.json"), R"({"previous":null,"skip":"1.1.0"})");
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage"));
  EXPECT_FALSE(fs::exists(appimage.parent_path() / "Tarnwell.rollback"));

  // The program starts again as 1.0.5: the version left behind is marked,
  // a newer one is not, and nothing is kept to roll back to.
  start_as("1.0.5");
  publish("1.1.0", old_program);
  auto check = expect_ok(call("update_check"));
  EXPECT_EQ(check["available"]["skipped"], true);
  EXPECT_EQ(check["previous"], Json(nullptr));
  publish("1.2.0", new_program);
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["skipped"], false);
  // Because previous is now null, a second rollback is refused.
  EXPECT_EQ(call("update_rollback").error(), "no earlier version is kept");
}

TEST_F(UpdateTest, ARollbackThatCannotHappenChangesNothing) {
  const fs::path staging = appimage.parent_path() / "Tarnwell.rollback";
  const std::string memory = R"({"previous":"1.0.5","skip":null})";
  struct Case {
    std::string why;
    std::function<void()> set_up;
    std::string sentence;
  };
  const Case cases[] = {
      {"not an AppImage", [] { ::unsetenv("APPIMAGE"); },
       "only an AppImage can roll back from here; install the earlier package by hand"},
      {"a relative AppImage path", [] { ::setenv("APPIMAGE", "apps/Tarnwell.AppImage", 1); },
       "only an AppImage can roll back from here; install the earlier package by hand"},
      {"nothing kept", [&] { fs::remove(data() / "updates.json"); }, "no earlier version is kept"},
      {"the kept copy deleted by hand", [&] { fs::remove(data() / "previous.AppImage"); },
       "the kept copy of the earlier version is gone"},
      {"a folder where the staging file goes", [&] { fs::create_directories(staging / "inside"); },
       "cannot stage the earlier version: Is a directory"},
      {"a memory that cannot be saved", [&] { fs::create_directories(data() / "updates.tmp"); },
       "cannot write " + (data() / "updates.tmp").string() + ": Is a directory"},
  };
  // Each case starts from a newly built data folder and no staging file, so nothing one case
  // leaves can affect the next.
  for (const auto& c : cases) {
    fs::remove_all(data());
    fs::remove_all(staging);
    fs::create_directories(data());
    write(data() / "previous.AppImage", earlier_program);
    write(data() / "updates.json", memory);
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    c.set_up();
    EXPECT_EQ(call("update_rollback").error(), c.sentence) << c.why;
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    expect_old_program_in_place();
    // Some cases delete these files, so each one is compared only when it still exists.
    if (fs::exists(data() / "updates.json")) {
      EXPECT_EQ(read(data() / "updates.json"), memory) << c.why;
    }
    if (fs::exists(data() / "previous.AppImage")) {
      EXPECT_EQ(read(data() / "previous.AppImage"), earlier_program) << c.why;
    }
    // The directory case leaves a folder at the staging path; only a leftover staged file counts
    // as a failure.
    EXPECT_FALSE(fs::is_regular_file(staging)) << c.why;
  }
  // None of the cases may have triggered a restart.
  EXPECT_EQ(shell.restarts.load(), 0);
}

}  // namespace
}  // namespace tarnwell
