/*
 * Runs the sign-in commands through the registry against local test servers, checking both the raw
 * requests a station receives and what the page is answered. ScriptedStation replies with one
 * fixed text and records each request under a lock, since its handler runs off the test thread;
 * answer builds that text. Refusals, slow or absent stations, key checks and leaving are covered,
 * and each case that must store nothing checks that no stations.json was written.
 */
#include "station/sign_in.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/test_server.h"
#include "test_app.h"

namespace tarnwell {
namespace {

using net::testing::Connection;
using net::testing::Server;

// A station that answers every request with the same text and remembers
// the requests it was sent.
class ScriptedStation {
 public:
  // server_ is declared last, so the answer, lock and list exist before it takes connections, and
  // it is destroyed before them.
  explicit ScriptedStation(std::string answer)
      : answer_(std::move(answer)), server_([this](Connection& c) {
          // One request is read per connection, and the same answer is written whatever it asked.
          std::string request = c.read_request();
          {
            std::lock_guard guard(lock_);
            requests_.push_back(request);
          }
          c.write(answer_);
        }) {}

  std::string url() const { return server_.url(); }
  // A copy taken under the lock, since the server's thread may still be pushing.
  std::vector<std::string> requests() {
    std::lock_guard guard(lock_);
    return requests_;
  }

 private:
  std::string answer_;
  std::mutex lock_;
  std::vector<std::string> requests_;
  Server server_;
};

// extra must carry its own CRLF; answer(202, "") gives "HTTP/1.1 202 X\r\nContent-Length:
// 0\r\n\r\n", with the fixed reason X.
std::string answer(int status, std::string_view body, std::string_view extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\n" + std::string(extra) +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

class SignInTest : public testing::StationTest {
 protected:
  // The username has spaces the command trims; the password " pw " keeps them, as the body check
  // in the first test shows.
  Answer sign_in(const ScriptedStation& station, std::string_view username = " maya ") {
    return call("station_sign_in", {{"url", station.url()}, {"username", username}, {"password", " pw "}});
  }
  // A failed listing reads as null, so lookups on it compare against null.
  Json book() { return call("stations_list").value_or(nullptr); }
};

TEST_F(SignInTest, APasswordSignInKeepsTheTokenAndAnswersWhoSignedIn) {
  ScriptedStation station(
      answer(201, R"({"token":"tsi_abc","account":{"id":"a7","role":"presenter"},"expires_ms":1767225600000})"));
  auto signed_in = sign_in(station);
  ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
  EXPECT_EQ((*signed_in)["station"]["url"], station.url());
  EXPECT_EQ((*signed_in)["station"]["current"], true);
  EXPECT_EQ((*signed_in)["account"]["role"], "presenter");
  // The expiry comes back as the unsigned whole number the station sent.
  EXPECT_EQ((*signed_in)["expires_ms"], 1767225600000ULL);
  auto requests = station.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].starts_with("POST /api/v1/sessions HTTP/1.1\r\n"));
  // The sign-in request carries the fixed placeholder bearer, not anything the user typed.
  EXPECT_NE(requests[0].find("\r\nAuthorization: Bearer sign-in\r\n"), std::string::npos);
  // Keys in alphabetical order; the username trimmed, the password as given.
  EXPECT_TRUE(requests[0].ends_with(R"({"password":" pw ","username":"maya"})")) << requests[0];
  EXPECT_EQ(book()["current"], (*signed_in)["station"]["id"]);
}

TEST_F(SignInTest, RefusalsSayWhyAndStoreNothing) {
  // A redirect to /login reads as a wrong password, while a redirect elsewhere and a 200 with a
  // token fall to the status sentence, as only 201 is kept. A JSON error string is shown as given;
  // 404 and 405 mean staff sign-in is not offered.
  const std::pair<std::string, std::string> cases[] = {
      {answer(302, "", "Location: /login?error=1\r\n"), "That username and password do not match an account here."},
      {answer(200, R"({"token":"tsi_abc"})"), "The station answered 200."},
      {answer(401, R"({"error":"This account is turned off."})"), "This account is turned off."},
      {answer(404, "<html>not here</html>"), "That station does not offer staff sign-in yet: use its station key."},
      {answer(405, ""), "That station does not offer staff sign-in yet: use its station key."},
      {answer(201, R"({"token":"abc"})"), "The station's answer had no sign-in in it."},
      {answer(201, R"({"token":7})"), "The station's answer had no sign-in in it."},
      {answer(201, "not json"), "The station's answer was not understood."},
      // Nothing of an answer the program cannot read whole is kept, not even its token.
      {answer(201, R"({"token":"tsi_abc","account":)" + std::string(50000, '[') + std::string(50000, ']') + "}"),
       "The station's answer was not understood."},
      // A token that would end its header line and start another is never sent.
      {answer(201, R"({"token":"tsi_abc\r\nX-Evil: 1"})"), "The station's answer was not understood."},
      {answer(201, R"({"token":"tsi_abc\u0000"})"), "The station's answer was not understood."},
      {answer(302, "", "Location: /elsewhere\r\n"), "The station answered 302."},
  };
  // Each case gets its own station, so requests of earlier cases do not mix.
  for (const auto& [reply, sentence] : cases) {
    ScriptedStation station(reply);
    auto signed_in = sign_in(station);
    ASSERT_FALSE(signed_in.has_value()) << sentence;
    EXPECT_EQ(signed_in.error(), sentence);
  }
  // After all twelve refusals the book is still empty and nothing was written.
  EXPECT_TRUE(book()["stations"].empty());
  EXPECT_FALSE(std::filesystem::exists(shell.config / "stations.json"));
}

TEST_F(SignInTest, ExpiryThatIsNotAWholeNumberReadsAsZero) {
  // No expiry, a negative one, a fraction and a string all give 0, and with no account given the
  // account is null.
  for (const char* expires : {"", R"(,"expires_ms":-5)", R"(,"expires_ms":1.5)", R"(,"expires_ms":"soon")"}) {
    ScriptedStation station(answer(201, std::string(R"({"token":"tsi_x")") + expires + "}"));
    auto signed_in = sign_in(station);
    ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
    EXPECT_EQ((*signed_in)["expires_ms"], 0) << expires;
    EXPECT_TRUE((*signed_in)["account"].is_null());
  }
}

TEST_F(SignInTest, NoStationAnsweringIsSaidSo) {
  std::string url;
  {
    // Only the address outlives the server's block, so the sign-in goes to an address the test
    // expects nothing to answer.
    Server gone([](Connection&) {});
    url = gone.url();
  }
  auto signed_in = call("station_sign_in", {{"url", url}, {"username", "maya"}, {"password", "pw"}});
  ASSERT_FALSE(signed_in.has_value());
  EXPECT_EQ(signed_in.error(), "No station answered at that address.");
  // A plain http address off this computer is refused by outgoing, so no request is sent and the
  // sentence is not a station's.
  auto refused = call("station_sign_in", {{"url", "http://198.51.100.7"}, {"username", "maya"}, {"password", "pw"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("Plain http:// is only for this computer")) << refused.error();
}

TEST_F(SignInTest, AStationThatTricklesItsAnswerRunsOutOfTime) {
  // The whole answer comes a byte at a time, about three seconds in all: a
  // request with no limit of its own would wait for it and read it.
  std::string reply = answer(201, R"({"token":"tsi_slow","padding":"............................................"})");
  Server trickling([&](Connection& c) {
    c.read_request();
    for (char byte : reply) {
      if (!c.write(std::string_view(&byte, 1))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // At 20 ms a byte the reply takes seconds; with a 300 ms limit each of the four commands,
  // station_check included, must fail within 2 seconds.
  app.stations.sign_in_limit = std::chrono::milliseconds(300);
  const std::pair<std::string, Json> calls[] = {
      {"station_sign_in", {{"url", trickling.url()}, {"username", "maya"}, {"password", "pw"}}},
      {"station_code_ask", {{"url", trickling.url()}, {"username", "maya"}, {"email", "m@example.org"}}},
      {"station_code_finish", {{"url", trickling.url()}, {"username", "maya"}, {"email", "m@example.org"}, {"code", "1"}}},
      {"station_check", {{"url", trickling.url()}, {"key", "KEY"}}},
  };
  for (const auto& [command, args] : calls) {
    auto started = std::chrono::steady_clock::now();
    auto answered = call(command, args);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(answered.has_value()) << command;
    EXPECT_EQ(answered.error(), "The station did not answer.") << command;
    EXPECT_LT(took, std::chrono::seconds(2)) << command;
  }
  EXPECT_FALSE(std::filesystem::exists(shell.config / "stations.json"));
}

TEST_F(SignInTest, AskingForACodeAndFinishingWithIt) {
  ScriptedStation asked(answer(202, ""));
  auto ask = call("station_code_ask", {{"url", asked.url()}, {"username", "maya"}, {"email", " maya@example.org "}});
  ASSERT_TRUE(ask.has_value()) << ask.error();
  // A 202 is the only success for asking, and it answers null.
  EXPECT_TRUE(ask->is_null());
  // The e-mail address is trimmed before it is sent.
  EXPECT_TRUE(asked.requests().at(0).ends_with(R"({"email":"maya@example.org","username":"maya"})"));

  // A 200 is not 202, so it gets the status sentence; a redirect to /login gets the asking step's
  // own refusal; a 429 with an error string shows the station's words.
  const std::pair<std::string, std::string> refusals[] = {
      {answer(200, ""), "The station answered 200."},
      {answer(302, "", "Location: /login\r\n"), "The station refused that. Check the address and try again."},
      {answer(429, R"({"error":"Wait a minute before asking again."})"), "Wait a minute before asking again."},
  };
  for (const auto& [reply, sentence] : refusals) {
    ScriptedStation station(reply);
    auto refused = call("station_code_ask", {{"url", station.url()}, {"username", "maya"}, {"email", "m@example.org"}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), sentence);
  }

  ScriptedStation wrong(answer(302, "", "Location: /login\r\n"));
  auto finish = call("station_code_finish",
                     {{"url", wrong.url()}, {"username", "maya"}, {"email", "m@example.org"}, {"code", " 123456 "}});
  ASSERT_FALSE(finish.has_value());
  // A redirect to /login when finishing means the code was refused; the code is trimmed in the
  // body sent.
  EXPECT_EQ(finish.error(), "That code does not match, or has run out. Ask for a new one.");
  EXPECT_TRUE(wrong.requests().at(0).ends_with(R"({"code":"123456","email":"m@example.org","username":"maya"})"));
}

TEST_F(SignInTest, CheckingAKeyAnswersTheStatus) {
  // A redirect to /login, with or without a query, counts as 401; one to /welcome is answered as
  // the 302 it is.
  const std::pair<std::string, int> cases[] = {
      {answer(200, "[]"), 200},
      {answer(403, ""), 403},
      {answer(302, "", "Location: /login\r\n"), 401},
      {answer(302, "", "Location: /login?next=/\r\n"), 401},
      {answer(302, "", "Location: /welcome\r\n"), 302},
  };
  for (const auto& [reply, status] : cases) {
    ScriptedStation station(reply);
    // The address is padded with spaces and a trailing slash, the key with spaces; the request
    // still goes to /api/v1/carts with the bare key.
    auto checked = call("station_check", {{"url", "  " + station.url() + "/ "}, {"key", " KEY "}});
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(*checked, status);
    auto requests = station.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /api/v1/carts HTTP/1.1\r\n"));
    EXPECT_NE(requests[0].find("\r\nAuthorization: Bearer KEY\r\n"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(shell.config / "stations.json"));
}

TEST_F(SignInTest, SigningOutEndsASignInOnTheStationButNotAKey) {
  ScriptedStation station(answer(201, R"({"token":"tsi_abc"})"));
  ASSERT_TRUE(sign_in(station).has_value());
  auto out = call("station_sign_out");
  ASSERT_TRUE(out.has_value()) << out.error();
  auto requests = station.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Signing out sends a DELETE with the tsi_ token itself as the bearer.
  EXPECT_TRUE(requests[1].starts_with("DELETE /api/v1/sessions/me HTTP/1.1\r\n"));
  EXPECT_NE(requests[1].find("\r\nAuthorization: Bearer tsi_abc\r\n"), std::string::npos);
  Json listed = book();
  // The station stays in the book with no kept key, and stays the last station used.
  EXPECT_TRUE(listed["stations"][0]["kept"].is_null());
  EXPECT_EQ(call("station_last").value(), station.url());

  // A key without the sign-in prefix is forgotten locally, and the station hears nothing.
  ScriptedStation keyed(answer(200, ""));
  ASSERT_TRUE(call("station_save", {{"url", keyed.url()}, {"key", "STATION-KEY"}}).has_value());
  ASSERT_TRUE(call("station_forget").has_value());
  EXPECT_TRUE(keyed.requests().empty());
}

TEST_F(SignInTest, LeavingAStationThatDoesNotAnswerStillFinishesSoon) {
  ScriptedStation station(answer(201, R"({"token":"tsi_abc"})"));
  ASSERT_TRUE(sign_in(station).has_value());
  // A second station that takes every request and never answers.
  Server silent([](Connection& c) {
    c.read_request();
    c.closed_by_client(20);
  });
  auto id = book()["current"].get<std::string>();
  // Point the book's station at the silent server by keeping its address.
  auto info = call("station_save", {{"url", silent.url()}, {"key", "tsi_silent"}});
  ASSERT_TRUE(info.has_value());
  auto started = std::chrono::steady_clock::now();
  // Removing a station held with a tsi_ key sends the DELETE, which the silent server never
  // answers; its 5 second limit puts the wait between 4 and 8 seconds.
  auto left = call("stations_remove", {{"id", (*info)["id"]}});
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(left.has_value()) << left.error();
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_GE(took, std::chrono::seconds(4));
  // Only the first station, signed in earlier, is left in the listing.
  EXPECT_EQ((*left)["stations"].size(), 1u);
  EXPECT_EQ((*left)["stations"][0]["id"], id);
}

TEST_F(SignInTest, SigningOutWithNoCurrentStationChangesNothing) {
  // With no current station, signing out answers null and writes nothing.
  auto out = call("station_sign_out");
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->is_null());
  EXPECT_FALSE(std::filesystem::exists(shell.config / "stations.json"));
}

// An error field counts only as a string; a 404 whose body is not an object still gets the
// not-offered sentence.
TEST(RefusalText, PrefersTheStationsOwnWords) {
  EXPECT_EQ(refusal_text(400, R"({"error":"Too many tries."})"), "Too many tries.");
  EXPECT_EQ(refusal_text(400, R"({"error":5})"), "The station answered 400.");
  EXPECT_EQ(refusal_text(404, "[]"), "That station does not offer staff sign-in yet: use its station key.");
  EXPECT_EQ(refusal_text(500, "<html>"), "The station answered 500.");
}

}  // namespace
}  // namespace tarnwell
