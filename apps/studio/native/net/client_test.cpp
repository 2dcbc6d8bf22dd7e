/*
 * Tests Client against the loopback test server: pieces handed on while they stream, a request
 * carrying only the caller's headers with no redirect followed, stop, hold and resume, time
 * limits, refused connections and the size limit of fetch. Each server script runs on its own
 * worker thread. Each test waits on promises or futures bounded by a few seconds, so a client that
 * hangs fails the test instead of blocking it.
 */
#include "net/client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "net/test_server.h"

namespace tarnwell::net {
namespace {

using testing::Connection;
using testing::Server;

// The EXPECT records a failure to make a client without ending the test before the client is taken
// out.
std::unique_ptr<Client> make_client() {
  auto client = Client::make();
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

TEST(Client, HandsOnEachPieceOfTheBodyAsItArrives) {
  std::promise<void> first_piece_seen;
  auto seen = first_piece_seen.get_future().share();
  Server server([seen](Connection& c) {
    c.read_request();
    c.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Chunk sizes are hexadecimal: 6 covers "first\n" and 7 covers "second\n"; the final "0" chunk
    // ends the body.
    c.write("6\r\nfirst\n\r\n");
    // The second piece is only sent once the client has handed on the
    // first: a client that collected the body would wait here for ever.
    seen.wait_for(std::chrono::seconds(5));
    c.write("7\r\nsecond\n\r\n0\r\n\r\n");
  });
  auto client = make_client();
  std::promise<void> finished;
  std::vector<std::string> pieces;
  int status = 0;
  std::optional<std::string> type;
  bool told = false;
  Listener listener;
  listener.head = [&](const Head& head) {
    status = head.status;
    type = head.header("content-type");
  };
  listener.body = [&](std::string_view piece) {
    pieces.emplace_back(piece);
    if (!told) {
      told = true;
      first_piece_seen.set_value();
    }
    return true;
  };
  listener.done = [&](std::optional<Failure> failure) {
    EXPECT_FALSE(failure.has_value());
    finished.set_value();
  };
  client->start({.url = server.url() + "/api/v1/studio/events"}, listener);
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(type, "text/event-stream");
  std::string body;
  for (const auto& piece : pieces) body += piece;
  EXPECT_EQ(body, "first\nsecond\n");
  // Because the second chunk waits for the first to be handed on, a client that collected the body
  // would never hear two pieces.
  EXPECT_GE(pieces.size(), 2u);
}

TEST(Client, SendsOnlyWhatTheCallerSetAndFollowsNoRedirect) {
  std::promise<std::string> request_seen;
  Server server([&](Connection& c) {
    request_seen.set_value(c.read_request());
    // A 302 is answered as it is, with its Location and body, which shows the redirect was not
    // followed.
    c.write("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 5\r\n\r\nmoved");
  });
  auto client = make_client();
  auto answer = client->fetch({.method = "POST",
                               .url = server.url() + "/api/v1/desk/commands",
                               .headers = {"Authorization: Bearer KEY-1", "Content-Type: application/json"},
                               .body = "{\"op\":\"on_air\"}"});
  ASSERT_TRUE(answer.has_value()) << answer.error().text;
  EXPECT_EQ(answer->head.status, 302);
  EXPECT_EQ(answer->head.header("location"), "/elsewhere");
  EXPECT_EQ(answer->body, "moved");
  std::string request = request_seen.get_future().get();
  EXPECT_TRUE(request.starts_with("POST /api/v1/desk/commands HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nAuthorization: Bearer KEY-1\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_TRUE(request.ends_with("\r\n\r\n{\"op\":\"on_air\"}"));
  std::string lowered = request;
  for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // libcurl sends no User-Agent unless one is set, and the empty "Expect:" header the client adds
  // drops its 100-continue header.
  EXPECT_EQ(lowered.find("user-agent"), std::string::npos);
  EXPECT_EQ(lowered.find("expect:"), std::string::npos);
}

TEST(Client, ABodyWithoutATypeIsSentWithoutOne) {
  std::promise<std::string> request_seen;
  Server server([&](Connection& c) {
    request_seen.set_value(c.read_request());
    c.write("HTTP/1.1 204 No Content\r\n\r\n");
  });
  auto client = make_client();
  auto answer = client->fetch({.method = "PUT", .url = server.url() + "/api/x", .body = "hi"});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->head.status, 204);
  std::string request = request_seen.get_future().get();
  EXPECT_TRUE(request.starts_with("PUT /api/x HTTP/1.1\r\n"));
  // The empty "Content-Type:" header that start adds keeps libcurl from giving a PUT body a form
  // type.
  EXPECT_EQ(request.find("Content-Type"), std::string::npos) << request;
}

TEST(Client, AStoppedTransferClosesItsConnectionAndIsHeardNoMore) {
  std::promise<bool> closed;
  Server server([&](Connection& c) {
    c.read_request();
    // One chunk of 2 bytes, "hi", and then the connection is held open until the client closes it.
    c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n");
    closed.set_value(c.closed_by_client());
  });
  auto client = make_client();
  std::promise<void> got_piece;
  std::atomic<int> heard_after_stop = 0;
  std::atomic<bool> stopping = false;
  Listener listener;
  listener.body = [&](std::string_view) {
    if (stopping) ++heard_after_stop;
    else got_piece.set_value();
    return true;
  };
  // done counts as heard too, since a stopped transfer must not be told it ended.
  listener.done = [&](std::optional<Failure>) { ++heard_after_stop; };
  auto transfer = client->start({.url = server.url() + "/api/v1/studio/events"}, listener);
  ASSERT_EQ(got_piece.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  stopping = true;
  client->stop(transfer);
  EXPECT_TRUE(closed.get_future().get());
  // Gives the network thread time to deliver any stray callback before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(heard_after_stop.load(), 0);
}

TEST(Client, AHeldTransferReadsNothingMoreUntilResumed) {
  // 32 MiB, filled with 'x', far more than the socket buffers hold; the listener holds once 1 MiB
  // has arrived.
  testing::Flood flood(32 << 20, 'x');
  Server server([&](Connection& c) {
    c.read_request();
    flood.answer(c);
  });
  auto client = make_client();
  std::atomic<std::size_t> received = 0;
  std::atomic<bool> holding = true;
  std::promise<void> finished;
  Listener listener;
  listener.hold = [&] { return holding && received >= (1u << 20); };
  listener.body = [&](std::string_view piece) {
    received += piece.size();
    return true;
  };
  listener.done = [&](std::optional<Failure> failure) {
    EXPECT_FALSE(failure.has_value());
    finished.set_value();
  };
  auto transfer = client->start({.url = server.url() + "/api/v1/recordings/long"}, listener);

  // stalled returns less than half the total only if writing stopped because the client stopped
  // reading.
  EXPECT_LT(flood.stalled(), flood.total() / 2);
  // The piece that found the transfer held is not handed on.
  EXPECT_LT(received.load(), (1u << 20) + (64u << 10));

  holding = false;
  client->resume(transfer);
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(received.load(), flood.total());
}

TEST(Client, ATimeLimitThatRunsOutIsATimeOut) {
  Server server([](Connection& c) {
    c.read_request();
    // The server stays silent for up to 3 seconds, so the 200 ms limit runs out first and gives
    // CURLE_OPERATION_TIMEDOUT.
    c.closed_by_client(3);
  });
  auto client = make_client();
  auto answer = client->fetch({.url = server.url() + "/api/v1/studio", .time_limit = std::chrono::milliseconds(200)});
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().timeout);
}

TEST(Client, ARefusedConnectionIsAFailureThatIsNoTimeOut) {
  int port;
  {
    // The server is destroyed at the end of this block, so nothing listens on its port and the
    // connection is refused.
    Server gone([](Connection&) {});
    port = std::stoi(gone.url().substr(gone.url().rfind(':') + 1));
  }
  auto client = make_client();
  auto answer = client->fetch({.url = "http://127.0.0.1:" + std::to_string(port) + "/health"});
  ASSERT_FALSE(answer.has_value());
  EXPECT_FALSE(answer.error().timeout);
  EXPECT_FALSE(answer.error().text.empty());
}

TEST(Client, AnAnswerLargerThanTheLimitFailsInsteadOfGrowing) {
  Server server([](Connection& c) {
    c.read_request();
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + std::string(4096, 'x'));
  });
  auto client = make_client();
  // 4096 bytes against a limit of 1000 fail with the fixed text from fetch's body listener.
  auto answer = client->fetch({.url = server.url() + "/health"}, 1000);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text, "the answer is larger than expected");
}

}  // namespace
}  // namespace tarnwell::net
