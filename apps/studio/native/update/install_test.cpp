/*
 * Drives the update commands end to end through the UpdateTest fixture: `call` runs a named
 * command, and its answer is read with `expect_ok` or `error()`. The fixture's site serves the
 * manifest, the package and the station status, and it counts hits. Each test sets up a 1.2.0 that
 * is published or already downloaded over a running 1.1.0. It then checks the files left in the
 * data folder and beside the AppImage, the memory in updates.json, and the shell's restart count.
 * Together the tests pin down that install takes only a downloaded package, waits for a quiet
 * desk, runs one at a time, and leaves the running program in place when it fails.
 */
#include "update/commands.h"

#include <gtest/gtest.h>

#include "planted.h"
#include "update/test_update.h"

namespace tarnwell {
namespace {

using namespace testing;

TEST_F(UpdateTest, FindsDownloadsAndInstallsAnUpdateKeepingTheVersionThatRan) {
  publish("1.2.0", new_program);
  // The date 1796119200 is 2026-12-01T10:00:00Z as published. "previous" is null because no copy
  // has been kept yet.
  EXPECT_EQ(expect_ok(call("update_check")).dump(),
            R"({"enabled":true,"current":"1.1.0","available":{"version":"1.2.0","notes":"Faster desk.\n\nSee the list.",)"
            R"("date":1796119200,"skipped":false,"downloaded":false},"previous":null})");
  // Checking finds the update but does not fetch it, so installing before a download is refused.
  EXPECT_EQ(call("update_install").error(), "the update has not been downloaded");

  EXPECT_EQ(expect_ok(download()), Json(nullptr));
  auto messages = channel->messages();
  ASSERT_FALSE(messages.empty());
  std::uint64_t before = 0;
  // Each progress message carries the package size as total and a done count that must grow
  // strictly. The last count must reach the whole size, as the check after the loop shows.
  for (const auto& message : messages) {
    Json progress = Json::parse(message.data);
    EXPECT_EQ(progress["total"], new_program.size());
    EXPECT_GT(progress["done"].get<std::uint64_t>(), before);
    before = progress["done"].get<std::uint64_t>();
  }
  EXPECT_EQ(before, new_program.size());
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], true);

  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  // Install asks the shell to restart once. The AppImage then holds the new bytes with its program
  // mode kept, the bytes that ran are kept as previous.AppImage, and "1.1.0" is remembered for a
  // rollback.
  EXPECT_EQ(shell.restarts.load(), 1);
  EXPECT_EQ(read(appimage), new_program);
  EXPECT_EQ(mode_of(appimage), program_mode);
  EXPECT_EQ(run(appimage), "1.2.0\n");
  EXPECT_EQ(read(data() / "previous.AppImage"), old_program);
  EXPECT_EQ(read(data() / "updates.json"), R"({"previous":"1.1.0","skip":null})");
  // Neither the staged copy of the kept program nor the Tarnwell.update staging file beside the
  // AppImage may be left behind, and the package is fetched only once.
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_FALSE(fs::exists(appimage.parent_path() / "Tarnwell.update"));
  EXPECT_EQ(site.hits(package_path("1.2.0")), 1);

  // The package went into place; nothing is left to install twice.
  EXPECT_EQ(call("update_install").error(), "the update has not been downloaded");
  // After the install, checking offers a rollback to the version that ran.
  EXPECT_EQ(expect_ok(call("update_check"))["previous"], "1.1.0");
}

TEST_F(UpdateTest, WhatIsPlantedAsTheStagedCopyNeitherHoldsNorTakesTheInstall) {
  ready_to_install();
  fs::create_directories(data());
  write(data() / "elsewhere", "untouched");
  // A symlink planted as the staged copy must be replaced, not written through: the file it points
  // to keeps its text, and the kept copy holds the old program.
  fs::create_symlink(data() / "elsewhere", data() / "previous.AppImage.tmp");
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(read(data() / "elsewhere"), "untouched");
  EXPECT_EQ(read(data() / "previous.AppImage"), old_program);

  // A FIFO would hold the writer of the staged copy until a reader came.
  ready_to_install();
  plant_fifo(data() / "previous.AppImage.tmp");
  Answer installed;
  // finishes_in_time fails the test if the install blocks on the FIFO. The second install keeps
  // the program the first one put in place, hence new_program as the kept copy.
  ASSERT_TRUE(finishes_in_time(data() / "previous.AppImage.tmp", [&] { installed = call("update_install"); }));
  EXPECT_EQ(expect_ok(installed), Json(nullptr));
  EXPECT_EQ(read(data() / "previous.AppImage"), new_program);
}

TEST_F(UpdateTest, InstallAndRollbackWaitUntilNothingIsOpenOnTheDesk) {
  ready_to_install();
  fs::create_directories(data());
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  // Three sources are on air and one of them is muted, so the refusal counts 2 open strips.
  keep_station({200, R"({"desk":{"reachable":true,"playout":{"connected":true}},)"
                     R"("sources":[{"on_air":true,"mute":false},{"on_air":true,"mute":true},{"on_air":true,"mute":false}]})"});
  for (const char* command : {"update_install", "update_rollback"}) {
    EXPECT_EQ(call(command).error(),
              "The station is on air: 2 strips are open on the desk. Updating waits until nothing is open.")
        << command;
  }
  // A refused install or rollback touches nothing: the old program, the earlier kept copy and the
  // restart count stay as they were.
  expect_old_program_in_place();
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_EQ(read(data() / "previous.AppImage"), earlier_program);
  EXPECT_EQ(shell.restarts.load(), 0);

  // Once the desk is quiet the package downloaded before goes in.
  site.set("/api/v1/studio", {200, R"({"desk":{"reachable":true},"sources":[{"on_air":false,"mute":false}]})"});
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(read(appimage), new_program);
  EXPECT_EQ(site.hits(package_path("1.2.0")), 1);
}

TEST_F(UpdateTest, OneInstallOrRollbackRunsAtATime) {
  ready_to_install();
  Reply quiet{200, R"({"sources":[]})"};
  keep_station(quiet);
  // The hold is taken after keep_station, so only the reply set next pauses the first install
  // inside its station check until gate.open().
  quiet.before = gate.hold();
  site.set("/api/v1/studio", quiet);

  auto first = start("update_install");
  // Waiting for arrival makes sure the first install is midway before the others are tried.
  // Install and rollback share the one-at-a-time rule.
  gate.wait_for_arrival();
  EXPECT_EQ(call("update_install").error(), "an update is already being installed");
  EXPECT_EQ(call("update_rollback").error(), "an update is already being installed");
  gate.open();
  EXPECT_EQ(expect_ok(first.get()), Json(nullptr));
  EXPECT_EQ(shell.restarts.load(), 1);
  EXPECT_EQ(read(appimage), new_program);
}

TEST_F(UpdateTest, AnInstallThatFailsLeavesTheRunningProgramAndKeepsThePackage) {
  ready_to_install();
  // Tests run as root, for whom permissions stop nothing: the failures come
  // from a folder standing where a file must be written, and a file where a
  // folder must be made.
  const fs::path staging = appimage.parent_path() / "Tarnwell.update";
  // The cases run in order against the same files. The second case clears the staging folder left
  // by the first, so only the data path fails.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] {
         fs::create_directories(staging / "inside");
       },
       "cannot write " + staging.string() + ": Is a directory"},
      {[&] {
         fs::remove_all(staging);
         fs::remove_all(data());
         write(data(), "a file, not a folder");
       },
       "cannot make " + data().string() + ": Not a directory"},
  };
  for (const auto& [block, sentence] : cases) {
    block();
    EXPECT_EQ(call("update_install").error(), sentence);
    // A failed install must leave the running program in place, with no staged copy, no memory
    // file and no restart.
    expect_old_program_in_place();
    EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
    EXPECT_FALSE(fs::exists(data() / "updates.json"));
    EXPECT_EQ(shell.restarts.load(), 0);
  }

  // Removing the file where the data folder belongs lets the retry succeed. The retry needs no new
  // download because the package was kept.
  fs::remove(data());
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(read(appimage), new_program);
  EXPECT_EQ(site.hits(package_path("1.2.0")), 1);
}

TEST_F(UpdateTest, TheMemoryNeverNamesACopyThatIsNotInPlace) {
  // The kept copy cannot be renamed into place: a folder stands there.
  ready_to_install();
  fs::create_directories(data() / "previous.AppImage" / "inside");
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":"0.9.0"})");
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(read(appimage), new_program);
  // The memory drops the previous version rather than name a copy that never went into place, and
  // the skipped version is kept.
  EXPECT_EQ(read(data() / "updates.json"), R"({"previous":null,"skip":"0.9.0"})");
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_EQ(expect_ok(call("update_check"))["previous"], Json(nullptr));

  // The copy is in place but the memory cannot be saved: the copy goes, so
  // the memory's "1.0.5" points at nothing rather than at 1.1.0's bytes.
  fs::remove_all(data());
  write(appimage, old_program, program_mode);
  // The second half starts again from 1.1.0, with an earlier kept copy and a folder at
  // updates.tmp, so saving the memory fails after the copy is in place.
  start_as("1.1.0");
  ready_to_install();
  fs::create_directories(data() / "updates.tmp");
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage"));
  // Rollback then answers that the kept copy is gone, even though the memory still names 1.0.5.
  EXPECT_EQ(call("update_rollback").error(), "the kept copy of the earlier version is gone");
}

TEST_F(UpdateTest, OutsideAnAppImageNothingIsKeptAndNothingReplaced) {
  fs::create_directories(data());
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  ::unsetenv("APPIMAGE");
  publish("1.2.0", new_program);
  auto check = expect_ok(call("update_check"));
  EXPECT_EQ(check["previous"], Json(nullptr));
  EXPECT_EQ(check["available"]["version"], "1.2.0");
  expect_ok(download());
  EXPECT_EQ(call("update_install").error(), "only an AppImage can update itself; install the newer package by hand");
  // The package is back in its slot for another try.
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], true);
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_EQ(read(appimage), old_program);
  EXPECT_EQ(shell.restarts.load(), 0);
}

}  // namespace
}  // namespace tarnwell
