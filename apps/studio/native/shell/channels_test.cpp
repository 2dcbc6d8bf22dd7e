#include "shell/channels.h"

#include <gtest/gtest.h>

namespace tarnwell::shell {
namespace {

// The view itself is never touched here: without a running main loop the
// queued messages stay queued, which is all these tests need.
WebKitWebView* const some_view = reinterpret_cast<WebKitWebView*>(0x1);

TEST(PageLink, AChannelDiesWithThePageLoadThatMadeIt) {
  auto link = std::make_shared<PageLink>(some_view);
  auto old_channel = link->open(3);
  EXPECT_TRUE(old_channel->send_bytes("before"));
  EXPECT_TRUE(old_channel->send_json("{\"n\":1}"));
  link->page_changed();
  EXPECT_FALSE(old_channel->send_bytes("after"));
  EXPECT_FALSE(old_channel->send_json("{}"));
  auto new_channel = link->open(3);
  EXPECT_TRUE(new_channel->send_bytes("fresh"));
  link->view_gone();
  EXPECT_FALSE(new_channel->send_bytes("gone"));
}

}  // namespace
}  // namespace tarnwell::shell
