/*
 * Checks has_render_node against a scratch folder of its own, holding a card file, a render-node
 * file, a folder under the render-node name, or nothing at all.
 */
#include "graphics.h"

#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

class RenderNodeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at once apart. remove_all first
    // clears whatever an earlier run left behind.
    dri_ = std::filesystem::path(testing::TempDir()) / ("dri-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dri_);
    std::filesystem::create_directories(dri_);
  }
  void TearDown() override { std::filesystem::remove_all(dri_); }

  // One zero byte makes the entry exist as a regular file.
  void add_file(const char* name) { std::ofstream(dri_ / name).put('\0'); }

  std::filesystem::path dri_;
};

TEST_F(RenderNodeTest, FindsARenderNodeBesideTheCards) {
  add_file("card0");
  add_file("renderD128");
  EXPECT_TRUE(has_render_node(dri_));
}

TEST_F(RenderNodeTest, ACardAloneIsNoRenderNode) {
  add_file("card0");
  EXPECT_FALSE(has_render_node(dri_));
}

TEST_F(RenderNodeTest, AFolderOfThatNameIsNoRenderNode) {
  std::filesystem::create_directory(dri_ / "renderD128");
  EXPECT_FALSE(has_render_node(dri_));
}

// A folder that does not exist gives the same answer as one without a render node.
TEST_F(RenderNodeTest, NoFolderMeansNoGraphicsCard) {
  EXPECT_FALSE(has_render_node(dri_ / "missing"));
}

}  // namespace
}  // namespace tarnwell
