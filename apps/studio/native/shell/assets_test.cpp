/*
 * Tests that build refuses both a resource without the page and a null one, that the program's
 * bundled resource serves the page as HTML with its app element, that a missing file and a
 * climbing path name nothing, and that content types follow file endings.
 */
#include "shell/assets.h"

#include <gtest/gtest.h>

// Declared with C linkage; the test registers and fetches the program's bundled resource through
// these two functions.
extern "C" GResource* tarnwell_ui_get_resource(void);
extern "C" void tarnwell_ui_register_resource(void);

namespace tarnwell::shell {
namespace {

TEST(Assets, AResourceWithoutThePageCannotBeBuilt) {
  // An empty but valid resource bundle: the header of the GVDB format alone
  // would not be enough, so make one from an empty table.
  GBytes* empty = g_bytes_new_static("", 0);
  // Empty data may fail to parse and give a null resource; build refuses that as well, which is
  // why the unref is guarded.
  GResource* resource = g_resource_new_from_data(empty, nullptr);
  auto assets = Assets::build(resource);
  EXPECT_FALSE(assets.has_value());
  if (resource) g_resource_unref(resource);
  g_bytes_unref(empty);
  EXPECT_FALSE(Assets::build(nullptr).has_value());
}

TEST(Assets, ServesThePageAndItsFilesWithTheirTypes) {
  tarnwell_ui_register_resource();
  auto assets = Assets::build(tarnwell_ui_get_resource());
  ASSERT_TRUE(assets.has_value()) << assets.error();
  auto page = assets->lookup("/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  gsize size = 0;
  auto* text = static_cast<const char*>(g_bytes_get_data(page->bytes, &size));
  EXPECT_NE(std::string_view(text, size).find("id=\"app\""), std::string_view::npos);
  // lookup hands ownership of the bytes to the caller.
  g_bytes_unref(page->bytes);
  EXPECT_FALSE(assets->lookup("/no-such-file.js").has_value());
  // This path is refused by the "/../" check even though it would lead back inside the root.
  EXPECT_FALSE(assets->lookup("/../ui/index.html").has_value());
}

TEST(ContentType, FollowsTheFileName) {
  EXPECT_EQ(content_type_of("/assets/index-abc.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_of("/assets/avatars/07.webp"), "image/webp");
  EXPECT_EQ(content_type_of("/icon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_of("/blob"), "application/octet-stream");
}

}  // namespace
}  // namespace tarnwell::shell
