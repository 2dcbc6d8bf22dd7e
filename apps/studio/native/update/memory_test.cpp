/*
 * Tests read_memory and save_memory in a TemporaryFolder. They cover what reads as null, the exact
 * text written, failed saves that leave the old file, and FIFOs or symlinks planted where the
 * memory or its temporary file belong.
 */
#include "update/memory.h"

#include <gtest/gtest.h>

#include <fstream>

#include "files.h"
#include "planted.h"
#include "update/test_signer.h"

namespace tarnwell {
namespace {

using testing::finishes_in_time;
using testing::plant_fifo;
using testing::TemporaryFolder;

// Writes raw bytes with no newline, so "" leaves an empty file.
void write(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Memory, ReadsWhatItCanAndNullForTheRest) {
  TemporaryFolder folder;
  // A wrong type for one key nulls only that key, so {"previous":7,"skip":null} is all null.
  // Truncated JSON, a non-object and an empty file each give an empty Memory.
  const std::pair<const char*, Memory> cases[] = {
      {R"({"previous":"1.0.5","skip":"1.1.0"})", {"1.0.5", "1.1.0"}},
      {R"({"skip":"1.1.0"})", {std::nullopt, "1.1.0"}},
      {R"({"previous":7,"skip":null})", {}},
      {R"({"previous":"1.0.5")", {}},
      {R"(["1.0.5"])", {}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) {
    write(folder.path() / "updates.json", text);
    EXPECT_EQ(read_memory(folder.path()), expected) << text;
  }
  // A folder that does not exist also reads as an empty Memory.
  EXPECT_EQ(read_memory(folder.path() / "missing"), Memory{});
}

TEST(Memory, WritesTheWholeFileInItsOrderWithoutSpaces) {
  TemporaryFolder folder;
  // The save makes the nested folders, which do not exist yet.
  auto data = folder.path() / "share" / "app";
  ASSERT_TRUE(save_memory(data, {"1.1.0", std::nullopt}).has_value());
  EXPECT_EQ(read_file(data / "updates.json").value_or(""), R"({"previous":"1.1.0","skip":null})");
  ASSERT_TRUE(save_memory(data, {std::nullopt, "1.2.0"}).has_value());
  EXPECT_EQ(read_file(data / "updates.json").value_or(""), R"({"previous":null,"skip":"1.2.0"})");
  // Two saves in a row leave no temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(data / "updates.tmp"));
}

TEST(Memory, AFailedSaveLeavesTheOldFileAndSaysWhy) {
  TemporaryFolder folder;
  // A file where a folder must be, and a folder where the temporary file
  // must be: failures that stop root as well as anyone.
  write(folder.path() / "blocked", "");
  // The parent "blocked" is a file, so making blocked/app fails before anything is written.
  auto refused = save_memory(folder.path() / "blocked" / "app", {"1.1.0", std::nullopt});
  EXPECT_EQ(refused.error(), "cannot make " + (folder.path() / "blocked" / "app").string() + ": Not a directory");

  write(folder.path() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  std::filesystem::create_directory(folder.path() / "updates.tmp");
  refused = save_memory(folder.path(), {std::nullopt, "1.1.0"});
  EXPECT_EQ(refused.error(), "cannot write " + (folder.path() / "updates.tmp").string() + ": Is a directory");
  // The folder at updates.tmp stops the write, and the old memory still reads back whole.
  EXPECT_EQ(read_memory(folder.path()), (Memory{"1.0.5", std::nullopt}));
}

TEST(Memory, AFifoOrALinkForTheMemoryIsNotReadAsIt) {
  TemporaryFolder folder;
  plant_fifo(folder.path() / "updates.json");
  Memory memory{"x", "y"};
  // finishes_in_time fails if reading the FIFO blocks, and the result must be empty rather than
  // what memory held before.
  ASSERT_TRUE(finishes_in_time(folder.path() / "updates.json", [&] { memory = read_memory(folder.path()); }));
  EXPECT_EQ(memory, Memory{});

  std::filesystem::remove(folder.path() / "updates.json");
  write(folder.path() / "elsewhere.json", R"({"previous":"0.1.0","skip":null})");
  std::filesystem::create_symlink(folder.path() / "elsewhere.json", folder.path() / "updates.json");
  // A symlink at updates.json is not followed, so the valid file it points to is not read.
  EXPECT_EQ(read_memory(folder.path()), Memory{});
}

TEST(Memory, WhatIsPlantedAsTheTemporaryFileIsReplacedNotWrittenThrough) {
  TemporaryFolder folder;
  write(folder.path() / "elsewhere", "untouched");
  // The save must replace the link rather than write through it, so the link's target keeps its
  // text.
  std::filesystem::create_symlink(folder.path() / "elsewhere", folder.path() / "updates.tmp");
  ASSERT_TRUE(save_memory(folder.path(), {"1.1.0", std::nullopt}).has_value());
  EXPECT_EQ(read_file(folder.path() / "elsewhere").value_or(""), "untouched");
  EXPECT_EQ(read_memory(folder.path()), (Memory{"1.1.0", std::nullopt}));

  plant_fifo(folder.path() / "updates.tmp");
  std::expected<void, std::string> saved;
  // A FIFO at updates.tmp must not hold the save, and the save still succeeds.
  ASSERT_TRUE(finishes_in_time(folder.path() / "updates.tmp",
                               [&] { saved = save_memory(folder.path(), {std::nullopt, "1.2.0"}); }));
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(read_memory(folder.path()), (Memory{std::nullopt, "1.2.0"}));
}

}  // namespace
}  // namespace tarnwell
