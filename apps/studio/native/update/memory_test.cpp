#include "update/memory.h"

#include <gtest/gtest.h>

#include <fstream>

#include "files.h"
#include "update/test_signer.h"

namespace tarnwell {
namespace {

using testing::TemporaryFolder;

void write(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Memory, ReadsWhatItCanAndNullForTheRest) {
  TemporaryFolder folder;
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
  EXPECT_EQ(read_memory(folder.path() / "missing"), Memory{});
}

TEST(Memory, WritesTheWholeFileInItsOrderWithoutSpaces) {
  TemporaryFolder folder;
  auto data = folder.path() / "share" / "app";
  ASSERT_TRUE(save_memory(data, {"1.1.0", std::nullopt}).has_value());
  EXPECT_EQ(read_file(data / "updates.json").value_or(""), R"({"previous":"1.1.0","skip":null})");
  ASSERT_TRUE(save_memory(data, {std::nullopt, "1.2.0"}).has_value());
  EXPECT_EQ(read_file(data / "updates.json").value_or(""), R"({"previous":null,"skip":"1.2.0"})");
  EXPECT_FALSE(std::filesystem::exists(data / "updates.tmp"));
}

TEST(Memory, AFailedSaveLeavesTheOldFileAndSaysWhy) {
  TemporaryFolder folder;
  // A file where a folder must be, and a folder where the temporary file
  // must be: failures that stop root as well as anyone.
  write(folder.path() / "blocked", "");
  auto refused = save_memory(folder.path() / "blocked" / "app", {"1.1.0", std::nullopt});
  EXPECT_EQ(refused.error(), "cannot make " + (folder.path() / "blocked" / "app").string() + ": Not a directory");

  write(folder.path() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  std::filesystem::create_directory(folder.path() / "updates.tmp");
  refused = save_memory(folder.path(), {std::nullopt, "1.1.0"});
  EXPECT_EQ(refused.error(), "cannot write " + (folder.path() / "updates.tmp").string() + ": Is a directory");
  EXPECT_EQ(read_memory(folder.path()), (Memory{"1.0.5", std::nullopt}));
}

}  // namespace
}  // namespace tarnwell
