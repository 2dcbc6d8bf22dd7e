#include "shell/channels.h"

#include <gtest/gtest.h>

namespace tarnwell::shell {
namespace {

// The view itself is never touched here: without a running main loop the
// queued messages stay queued, which is all this test needs.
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

// A page that records each call it is given and runs it only when told, as
// a busy page's script thread would.
class SlowPage : public ::testing::Test {
 protected:
  struct Call {
    unsigned id;
    bool bytes;
    std::string data;  // decoded when bytes
    std::function<void()> taken;
  };

  std::shared_ptr<PageLink> link = std::make_shared<PageLink>(
      [this](unsigned id, bool bytes, std::string data, std::function<void()> taken) {
        if (bytes) {
          gsize size = 0;
          guchar* decoded = g_base64_decode(data.c_str(), &size);
          data.assign(reinterpret_cast<char*>(decoded), size);
          g_free(decoded);
        }
        calls.push_back({id, bytes, std::move(data), std::move(taken)});
      });
  std::vector<Call> calls;

  ~SlowPage() override {
    // Whatever is still scheduled holds the link; let it go.
    turn();
  }

  // One turn of the main loop, as when it next comes round.
  void turn() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // The page runs every call it was given so far.
  void run_all() {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].taken) std::exchange(calls[i].taken, nullptr)();
    }
  }

  std::string bytes_of(unsigned id) {
    std::string all;
    for (const auto& call : calls) {
      if (call.id == id && call.bytes) all += call.data;
    }
    return all;
  }
};

TEST_F(SlowPage, PiecesThatWaitTogetherGoOutAsOneMessageInOrder) {
  auto channel = link->open(4);
  std::string sent;
  for (int i = 0; i < 100; ++i) {
    std::string piece(16 << 10, static_cast<char>('a' + i % 26));
    piece[0] = static_cast<char>(i);  // no two pieces alike, so order shows
    ASSERT_TRUE(channel->send_bytes(piece));
    sent += piece;
  }
  ASSERT_TRUE(channel->send_json(R"({"end":true})"));
  turn();
  // 1.6 MiB waited for one turn: a few large messages, not a hundred of
  // 16 KiB, and the closing message waits behind them.
  ASSERT_FALSE(calls.empty());
  EXPECT_LE(calls.size(), 8u);
  for (const auto& call : calls) {
    EXPECT_TRUE(call.bytes);
    EXPECT_GE(call.data.size(), 64u << 10);
  }
  // As the page takes them the rest follows, the closing message last.
  for (int turns = 0; turns < 20 && calls.back().bytes; ++turns) {
    run_all();
    turn();
  }
  EXPECT_LE(calls.size(), 12u);
  EXPECT_FALSE(calls.back().bytes);
  EXPECT_EQ(calls.back().data, R"({"end":true})");
  EXPECT_EQ(bytes_of(4), sent);
}

TEST_F(SlowPage, ALoneEventGoesOutOnTheNextTurnWhileAnotherChannelIsBusy) {
  auto busy = link->open(1);
  auto events = link->open(2);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(busy->send_bytes(std::string(16 << 10, 'x')));
  turn();
  ASSERT_TRUE(events->send_json(R"({"studio":1})"));
  turn();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().id, 2u);
  EXPECT_EQ(calls.back().data, R"({"studio":1})");
}

TEST_F(SlowPage, ASenderWaitsUntilThePageHasTakenWhatItWasSent) {
  auto channel = link->open(5);
  int woken = 0;
  std::function<void()> wake = [&] { ++woken; };
  std::size_t sent = 0;
  while (!channel->behind(wake)) {
    ASSERT_TRUE(channel->send_bytes(std::string(16 << 10, 'y')));
    sent += 16 << 10;
    ASSERT_LT(sent, 64u << 20) << "the channel never fell behind";
  }
  // Handing the calls over to the page is not the page taking them.
  turn();
  EXPECT_EQ(woken, 0);
  // The page takes them call by call; the sender goes on once, when enough
  // is taken, and not before.
  std::size_t run = 0;
  while (woken == 0 && run < calls.size()) {
    std::exchange(calls[run++].taken, nullptr)();
    turn();
  }
  EXPECT_EQ(woken, 1);
  EXPECT_GE(run, 2u);
  run_all();
  turn();
  run_all();
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(bytes_of(5).size(), sent);
}

TEST_F(SlowPage, AStoppedChannelSendsNothingMoreNotEvenWhatWasQueued) {
  auto channel = link->open(6);
  ASSERT_TRUE(channel->send_bytes("queued"));
  ASSERT_TRUE(channel->send_json(R"({"end":true})"));
  int woken = 0;
  channel->stop();
  EXPECT_FALSE(channel->send_bytes("later"));
  EXPECT_FALSE(channel->behind([&] { ++woken; }));
  turn();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(woken, 0);
  // Another channel of the page is untouched.
  auto other = link->open(7);
  EXPECT_TRUE(other->send_json("{}"));
  turn();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SlowPage, ASenderWaitingOnAPageThatGoesIsToldToGoOn) {
  auto channel = link->open(8);
  int woken = 0;
  std::function<void()> wake = [&] { ++woken; };
  while (!channel->behind(wake)) ASSERT_TRUE(channel->send_bytes(std::string(64 << 10, 'z')));
  link->page_changed();
  EXPECT_EQ(woken, 1);
  EXPECT_FALSE(channel->send_bytes("after"));
  turn();
  run_all();
  EXPECT_EQ(woken, 1);
}

}  // namespace
}  // namespace tarnwell::shell
