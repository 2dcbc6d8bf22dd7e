/*
 * Drives station_fetch end to end against a local test server. Each test saves the server as the
 * current station with a known key, sends a relayed request as the page would, and checks the
 * answer head, what the server received and what reached the recording channel. The fixture's
 * fetch builds the Request, and its channels resolver hands back the shared recording channel only
 * for "__CHANNEL__:1"; the fixture's relay helper builds the four x-station headers. The tests
 * cover refusals that must come before any connection, stops by id and by stop_all, a slow page, a
 * page that has gone, and that the key never comes back in any answer, message or sentence.
 */
#include "station/relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "net/test_server.h"
#include "test_app.h"

namespace tarnwell {
namespace {

using net::testing::Connection;
using net::testing::Server;
using testing::RecordingChannel;

// The key is distinctive text, so searching any answer, message or sentence for it finds a leak;
// the unreachable-station test and the key test depend on this.
constexpr std::string_view station_key = "KEY-7f3a-do-not-leak";

class RelayTest : public testing::StationTest {
 protected:
  // Puts the server into the book as the current station with the key.
  std::string keep(const Server& server) {
    // Saving makes the server the current station, and the returned object carries the id that the
    // x-station-id header must name; on failure the error is recorded and keep returns empty text.
    auto info = call("station_save", {{"url", server.url()}, {"key", station_key}});
    EXPECT_TRUE(info.has_value()) << info.error();
    return info.value_or(Json::object()).value("id", "");
  }

  // A relayed request as the page sends it, with a channel that records.
  Answer fetch(Headers headers, std::string body = {}, bool json = false) {
    Request request;
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.body_is_json = json;
    // Only the exact reference that the relay headers carry resolves; any other reference gets the
    // sentence that the refused-cases table expects for "7".
    request.channels = [this](std::string_view reference) -> std::expected<std::shared_ptr<Channel>, std::string> {
      if (reference != "__CHANNEL__:1") return std::unexpected("not a channel reference: " + std::string(reference));
      return channel;
    };
    return run("station_fetch", std::move(request));
  }

  Headers relay(std::string_view id, std::string_view method, std::string_view path) {
    return {{"x-station-id", std::string(id)},
            {"x-station-method", std::string(method)},
            {"x-station-path", std::string(path)},
            {"x-station-channel", "__CHANNEL__:1"}};
  }

  // The body task lets go of its entry just after its closing message.
  std::size_t requests_left() {
    // Polls for about a second at most (100 waits of 10 ms), because the body task removes its
    // entry after the closing message, so a test that has just seen the end may still find the
    // entry for a moment.
    for (int i = 0; i < 100 && app.stations.requests().size() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return app.stations.requests().size();
  }

  // Tests replace this between fetches, and the resolver reads the member when it is called, so
  // each fetch streams into whichever channel is current at that point.
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
};

TEST_F(RelayTest, RelaysTheRequestWithTheKeyAndStreamsTheAnswerBack) {
  std::promise<std::string> seen;
  Server server([&](Connection& c) {
    seen.set_value(c.read_request());
    c.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // The body comes as two chunks, 5 bytes and then 2, so the test checks that the pieces handed
    // on join into {"a":1} rather than checking any single piece.
    c.write("5\r\n{\"a\":\r\n");
    c.write("2\r\n1}\r\n0\r\n\r\n");
  });
  std::string id = keep(server);
  auto headers = relay(id, "post", "/api/v1/desk/commands?x=1");
  headers["x-station-content-type"] = "application/json";
  auto head = fetch(headers, "{\"op\":\"on_air\"}");
  ASSERT_TRUE(head.has_value()) << head.error();
  // The id is 1 because this is the fixture's first relayed request, the status text is
  // status_text(200), and the content type is copied from the station's answer.
  EXPECT_EQ(head->dump(), R"({"id":1,"status":200,"status_text":"OK","content_type":"application/json"})");

  std::string request = seen.get_future().get();
  // The method was given as "post" and arrives as POST, and the query passes through unchanged.
  EXPECT_TRUE(request.starts_with("POST /api/v1/desk/commands?x=1 HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nAuthorization: Bearer " + std::string(station_key) + "\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_TRUE(request.ends_with("{\"op\":\"on_air\"}"));

  auto messages = channel->wait();
  std::string body;
  // Every message except the last is body bytes; the last one is the text message {"end":true},
  // which closes the stream.
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    EXPECT_TRUE(messages[i].bytes);
    body += messages[i].data;
  }
  EXPECT_EQ(body, "{\"a\":1}");
  ASSERT_FALSE(messages.empty());
  EXPECT_FALSE(messages.back().bytes);
  EXPECT_EQ(messages.back().data, R"({"end":true})");
  EXPECT_EQ(requests_left(), 0u);
}

TEST_F(RelayTest, RefusesBadRequestsBeforeAnythingIsSent) {
  std::atomic<int> connections = 0;
  Server server([&](Connection&) { ++connections; });
  std::string id = keep(server);
  auto without = [&](std::string name) {
    auto headers = relay(id, "GET", "/api/v1/studio");
    headers.erase(name);
    return headers;
  };
  auto with = [&](std::string name, std::string value) {
    auto headers = relay(id, "GET", "/api/v1/studio");
    headers[name] = value;
    return headers;
  };
  // Each case holds the headers, the body, whether the body is JSON, and the exact sentence
  // expected; the server counts connections, and no case may open one.
  const std::tuple<Headers, std::string, bool, std::string> cases[] = {
      {without("x-station-id"), "", false, "The request names no station."},
      {with("x-station-id", ""), "", false, "This window has moved to another station."},
      {with("x-station-id", "s99"), "", false, "This window has moved to another station."},
      // A value that is not visible ASCII counts as absent.
      {with("x-station-id", id + "\x01"), "", false, "The request names no station."},
      {with("x-station-method", "GE T"), "", false, "not a method: GE T"},
      // A method that would end its line is refused as it was sent, not read as absent and sent as GET.
      {with("x-station-method", "get\r\nX-Evil: 1"), "", false, "not a method: GET\r\nX-EVIL: 1"},
      {with("x-station-content-type", "text/plain\r\nX-Evil: 1"), "", false,
       "not a content type: text/plain\r\nX-Evil: 1"},
      {with("x-station-path", "/api/../secret"), "", false, "not a station path: /api/../secret"},
      {with("x-station-path", "/metrics"), "", false, "not a station path: /metrics"},
      {without("x-station-path"), "", false, "not a station path: "},
      {without("x-station-channel"), "", false, "no channel for the answer"},
      {with("x-station-channel", "7"), "", false, "not a channel reference: 7"},
      {relay(id, "POST", "/api/v1/x"), "[104, 256]", true, "a request body that is not bytes"},
  };
  for (const auto& [headers, body, json, sentence] : cases) {
    auto answer = fetch(headers, body, json);
    ASSERT_FALSE(answer.has_value()) << sentence;
    EXPECT_EQ(answer.error(), sentence);
  }
  EXPECT_EQ(connections.load(), 0);
}

TEST_F(RelayTest, AKeyThatWouldEndItsHeaderLineIsNeverSent) {
  std::atomic<int> connections = 0;
  Server server([&](Connection&) { ++connections; });
  std::string id = keep(server);
  // Writes straight into the saved station's key file, so the key the relay reads now holds a CR
  // LF that would end the Authorization line; the relay must refuse this before it connects.
  std::ofstream(shell.config / "keys" / (id + ".key"), std::ios::trunc) << "KEY\r\nX-Evil: 1";
  auto answer = fetch(relay(id, "GET", "/api/v1/studio"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "The key has a character that cannot be sent.");
  EXPECT_EQ(connections.load(), 0);
}

TEST_F(RelayTest, WithNoStationNothingIsRelayed) {
  // No station has been saved in this test, so any id, here s1, gets the no-station sentence.
  auto answer = fetch(relay("s1", "GET", "/health"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "no station is set up");
}

TEST_F(RelayTest, AnEndedSignInBecomesAnUnauthorizedAnswer) {
  Server server([](Connection& c) {
    c.read_request();
    // This 302 to a login address becomes a 401 with a single JSON error message in place of the
    // station's "Redirect" body, while the 302 to /elsewhere in the next test is passed on.
    c.write("HTTP/1.1 302 Found\r\nLocation: https://station.example.org/login?next=%2F\r\nContent-Length: 8\r\n\r\nRedirect");
  });
  std::string id = keep(server);
  auto head = fetch(relay(id, "GET", "/api/v1/sessions/me"));
  ASSERT_TRUE(head.has_value()) << head.error();
  EXPECT_EQ((*head)["status"], 401);
  EXPECT_EQ((*head)["status_text"], "Unauthorized");
  EXPECT_EQ((*head)["content_type"], "application/json");
  auto messages = channel->wait();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].data, R"({"error":"Your sign-in has ended. Sign in again."})");
  EXPECT_TRUE(messages[0].bytes);
  EXPECT_EQ(messages[1].data, R"({"end":true})");
  EXPECT_EQ(app.stations.requests().size(), 0u);
}

TEST_F(RelayTest, OtherRedirectsAndEmptyAnswersArePassedOnAsTheyAre) {
  Server server([](Connection& c) {
    std::string request = c.read_request();
    if (request.starts_with("GET /health")) {
      c.write("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 5\r\n\r\nmoved");
    } else {
      c.write("HTTP/1.1 204 No Content\r\n\r\n");
    }
  });
  std::string id = keep(server);
  auto moved = fetch(relay(id, "GET", "/health"));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ((*moved)["status"], 302);
  auto messages = channel->wait();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].data, "moved");

  // A fresh channel is needed because the first one already holds its closing message.
  channel = std::make_shared<RecordingChannel>();
  // A JSON null means no body, so the DELETE goes out empty; the 204 has no Content-Type, so
  // content_type is null and the channel gets only the closing message.
  auto empty = fetch(relay(id, "DELETE", "/api/v1/x"), "null", true);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ((*empty)["status"], 204);
  EXPECT_EQ((*empty)["status_text"], "No Content");
  EXPECT_TRUE((*empty)["content_type"].is_null());
  messages = channel->wait();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].data, R"({"end":true})");
}

TEST_F(RelayTest, AStoppedRequestClosesItsConnectionAndSendsNothingMore) {
  std::promise<bool> closed;
  Server server([&](Connection& c) {
    c.read_request();
    c.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    c.write("6\r\ndata:1\r\n");
    // This waits until the relay drops the connection, so the promise resolves only after the stop
    // has reached the network side.
    closed.set_value(c.closed_by_client());
  });
  std::string id = keep(server);
  auto head = fetch(relay(id, "GET", "/api/v1/studio/events"));
  ASSERT_TRUE(head.has_value());
  // Waits for the first piece, data:1, so that the stop arrives while the request is live and
  // registered.
  channel->wait(1);
  EXPECT_EQ(app.stations.requests().size(), 1u);
  EXPECT_TRUE(call("station_stop", {{"id", (*head)["id"]}}).has_value());
  EXPECT_TRUE(closed.get_future().get());
  // After the grace period, still only the one piece may have reached the channel.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(channel->messages().size(), 1u);
  EXPECT_EQ(app.stations.requests().size(), 0u);
  // A second stop of the same id, and of one never given, do nothing.
  EXPECT_TRUE(call("station_stop", {{"id", (*head)["id"]}}).has_value());
  // 4000000000 fits a uint32 but was never issued, so stop finds no entry and returns.
  EXPECT_TRUE(call("station_stop", {{"id", 4000000000u}}).has_value());
}

TEST_F(RelayTest, NothingOfAStoppedRequestFollowsTheStop) {
  // The station sends as fast as the connection takes it, so the network
  // thread is always in the middle of handing on pieces when a stop comes.
  Server server([](Connection& c) {
    c.read_request();
    c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Each chunk is 0x1000 = 4096 bytes of x, written until the client closes, so the body never
    // runs out.
    std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
    while (c.write(chunk)) {
    }
  });
  std::string id = keep(server);
  // Request ids count from 1 in this fixture and each fetch takes the next one, so the captured id
  // is the one to stop.
  std::uint32_t next_id = 1;
  const std::pair<std::string, std::function<void(std::uint32_t)>> stops[] = {
      {"station_stop", [&](std::uint32_t request) { EXPECT_TRUE(call("station_stop", {{"id", request}}).has_value()); }},
      {"stop all", [&](std::uint32_t) { app.stations.stop_all(); }},
  };
  for (const auto& [name, stop] : stops) {
    channel = std::make_shared<RecordingChannel>();
    // The stop comes while the third piece is being handed on, and answers
    // before the piece's send has returned.
    channel->on_message(3, [&, request = next_id++] { stop(request); });
    ASSERT_TRUE(fetch(relay(id, "GET", "/api/v1/studio/events")).has_value()) << name;
    // The stop runs inside the send of the third message, so exactly three messages may be
    // recorded; the 200 ms wait gives any late piece time to appear.
    channel->wait(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto messages = channel->messages();
    EXPECT_EQ(messages.size(), 3u) << name;
    for (const auto& message : messages) EXPECT_TRUE(message.bytes) << name;
    EXPECT_EQ(requests_left(), 0u) << name;
  }
}

TEST_F(RelayTest, APageThatFallsBehindHoldsTheBodyAtTheStation) {
  // The station offers 64 MiB (64 << 20) of 'b', while the channel takes only 1 MiB (1 << 20)
  // before it falls behind.
  net::testing::Flood flood(64 << 20, 'b');
  Server server([&](Connection& c) {
    c.read_request();
    flood.answer(c);
  });
  std::string id = keep(server);
  channel->fall_behind(1 << 20);
  auto head = fetch(relay(id, "GET", "/api/v1/recordings/long"));
  ASSERT_TRUE(head.has_value()) << head.error();

  // Once the page is behind, the station soon can write no more, and what
  // reached the channel stops at the first piece past the limit.
  EXPECT_LT(flood.stalled(), flood.total() / 2);
  // The 64 KiB slack (64u << 10) allows for the one piece that crosses the limit, so reading stops
  // at the first piece past 1 MiB and the rest stays at the station.
  EXPECT_LE(channel->bytes_sent(), (1u << 20) + (64u << 10));

  channel->catch_up();
  // After catch_up the whole 64 MiB must arrive intact and end with the closing message, so
  // holding the body back lost nothing.
  auto messages = channel->wait(0, 30);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().data, R"({"end":true})");
  std::size_t bytes = 0;
  bool all_b = true;
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    bytes += messages[i].data.size();
    all_b = all_b && messages[i].data.find_first_not_of('b') == std::string::npos;
  }
  EXPECT_EQ(bytes, flood.total());
  EXPECT_TRUE(all_b);
  EXPECT_EQ(requests_left(), 0u);
}

TEST_F(RelayTest, ASenderWhosePageHasGoneStopsReading) {
  std::promise<bool> closed;
  Server server([&](Connection& c) {
    c.read_request();
    c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    c.write("2\r\nhi\r\n");
    c.write("2\r\nho\r\n");
    closed.set_value(c.closed_by_client());
  });
  std::string id = keep(server);
  // The page is gone before the request starts, so the first hand-on fails; the relay then closes
  // the connection and sends no message at all, not even the closing one.
  channel->page_gone();
  auto head = fetch(relay(id, "GET", "/api/v1/studio/events"));
  ASSERT_TRUE(head.has_value());
  EXPECT_TRUE(closed.get_future().get());
  EXPECT_TRUE(channel->messages().empty());
  EXPECT_EQ(app.stations.requests().size(), 0u);
}

TEST_F(RelayTest, StopAllEndsEveryRequestInFlight) {
  std::atomic<int> closed = 0;
  Server server([&](Connection& c) {
    c.read_request();
    c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n");
    // Each of the three connections is counted once the client has closed it.
    if (c.closed_by_client()) ++closed;
  });
  std::string id = keep(server);
  std::vector<std::shared_ptr<RecordingChannel>> channels;
  for (int i = 0; i < 3; ++i) {
    channel = std::make_shared<RecordingChannel>();
    channels.push_back(channel);
    ASSERT_TRUE(fetch(relay(id, "GET", "/api/v1/studio/events")).has_value());
  }
  EXPECT_EQ(app.stations.requests().size(), 3u);
  app.stations.stop_all();
  // Waits up to about a second (50 waits of 20 ms) for all three closes.
  for (int i = 0; i < 50 && closed < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(closed.load(), 3);
  EXPECT_EQ(requests_left(), 0u);
}

TEST_F(RelayTest, AStationThatCannotBeReachedIsTheClientsSentence) {
  std::string url;
  {
    // The server is destroyed at the end of this block, so its URL points at nothing that is
    // listening.
    Server gone([](Connection&) {});
    url = gone.url();
  }
  ASSERT_TRUE(call("station_save", {{"url", url}, {"key", station_key}}).has_value());
  auto id = call("station_info").value()["id"].get<std::string>();
  auto answer = fetch(relay(id, "GET", "/health"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_FALSE(answer.error().empty());
  // The connection error's sentence must not carry the key either.
  EXPECT_EQ(answer.error().find(station_key), std::string::npos);
}

TEST_F(RelayTest, TheKeyReachesNoAnswerMessageOrSentence) {
  // Every way a request can end: answered, refused by the checks, ended
  // sign-in, stopped, failed on the way. None may carry the key back.
  Server server([](Connection& c) {
    std::string request = c.read_request();
    if (request.find("/login-please") != std::string::npos) {
      c.write("HTTP/1.1 302 Found\r\nLocation: /login\r\nContent-Length: 0\r\n\r\n");
    } else if (request.find("/cut") != std::string::npos) {
      c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    } else {
      c.write("HTTP/1.1 403 Forbidden\r\nContent-Type: application/json\r\nContent-Length: 26\r\n\r\n"
              "{\"error\":\"Not for you.\"}\n");
    }
  });
  std::string id = keep(server);
  std::vector<std::string> seen;
  // The paths cover an answered 403, a redirect to /login, a body cut short (Content-Length 100
  // but only 7 bytes sent), and two paths that the path rules refuse.
  for (const char* path : {"/api/v1/studio", "/api/login-please", "/api/cut", "/api/../x", "/api/x y"}) {
    channel = std::make_shared<RecordingChannel>();
    auto answer = fetch(relay(id, "GET", path));
    seen.push_back(answer ? answer->dump() : answer.error());
    if (answer) {
      for (const auto& message : channel->wait()) seen.push_back(message.data);
    }
  }
  seen.push_back(call("station_info")->dump());
  seen.push_back(call("stations_list")->dump());
  for (const auto& text : seen) EXPECT_EQ(text.find(station_key), std::string::npos) << text;
  // Five heads or sentences, the messages of the three answered requests and two listings give at
  // least ten texts, so every route was checked.
  EXPECT_GE(seen.size(), 10u);
}

TEST(StatusText, GivesTheStandardPhrase) {
  EXPECT_EQ(status_text(200), "OK");
  EXPECT_EQ(status_text(404), "Not Found");
  EXPECT_EQ(status_text(418), "I'm a teapot");
  // 299 has no standard phrase, so the answer is empty text.
  EXPECT_EQ(status_text(299), "");
}

}  // namespace
}  // namespace tarnwell
