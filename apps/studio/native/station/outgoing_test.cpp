/*
 * Tests the request builder against the address rules. The URL goes to the parser's form of the
 * host the rules judged, followed by the path; method, bearer, media type, body and limit are
 * carried through; a refused address gives exactly clean_url's sentence; and a value that could
 * end its header line is refused. The last test pins the status range and Location match of
 * sign_in_ended.
 */
#include "station/outgoing.h"

#include <gtest/gtest.h>

#include "station/address.h"

namespace tarnwell {
namespace {

using namespace std::chrono_literals;

// A literal copy of the rule sentence, so a change to its wording in address.cpp fails here too.
constexpr const char* plain_http_far_away =
    "Plain http:// is only for this computer and private networks, like "
    "http://192.168.1.20:8080. For a station on the internet, use https://, like "
    "https://station.example.org.";

TEST(OriginOf, IsTheHostThatWasJudged) {
  // The parser writes every host in its own form: hex and short numeric IPv4 become dotted
  // decimal, names and schemes are lower-cased, a default port and a lone trailing slash
  // disappear, and the mapped IPv4 part of an IPv6 host is written as two hex pieces, 10.0 as a00
  // and 0.1 as 1.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://0x7f.1", "http://127.0.0.1"},
      {"http://127.1:9000", "http://127.0.0.1:9000"},
      {"http://0300.0250.1.2", "http://192.168.1.2"},
      {"HTTP://LOCALHOST:8080/", "http://localhost:8080"},
      {"http://[::FFFF:10.0.0.1]", "http://[::ffff:a00:1]"},
      {"https://Station.Example.org", "https://station.example.org"},
      {"https://station.example.org:8443", "https://station.example.org:8443"},
      {"https://station.example.org:443", "https://station.example.org"},
      // Text after the host that the parser reads as the empty path stays out.
      {"https://station.example.org/.", "https://station.example.org"},
      {"https://station.example.org/%2e", "https://station.example.org"},
  };
  for (const auto& [address, origin] : cases) {
    auto found = origin_of(address);
    ASSERT_TRUE(found) << address;
    EXPECT_EQ(*found, origin) << address;
  }
  // An address the rules refuse has no origin, only its sentence.
  EXPECT_EQ(origin_of("http://8.8.8.8").error(), plain_http_far_away);
}

TEST(Outgoing, GoesToTheParsersOriginFollowedByThePath) {
  // Each case is the address, the path and the URL expected; the loop also checks what a default
  // ToStation carries: GET, the Authorization header alone, no body and no limit.
  const std::tuple<std::string_view, std::string, std::string_view> cases[] = {
      // Default ports fall away; any other port stays.
      {"https://station.example.org:443", "/api/v1/carts", "https://station.example.org/api/v1/carts"},
      {"http://localhost:80", "/health", "http://localhost/health"},
      {"HTTPS://Station.Example.ORG:8443/", "/api/v1/studio", "https://station.example.org:8443/api/v1/studio"},
      // IPv6 hosts keep their brackets and are written as the parser writes them.
      {"http://[::1]:8080", "/api/v1/shows?week=2026-12-14&x=%20",
       "http://[::1]:8080/api/v1/shows?week=2026-12-14&x=%20"},
      {"http://[FE80::1]", "/api/v1/sessions/me", "http://[fe80::1]/api/v1/sessions/me"},
      {"http://[::ffff:192.168.0.9]:80", "/health", "http://[::ffff:c0a8:9]/health"},
      // The host the rules judged, not the text the user typed.
      {" http://0x7f.1:9000/ ", "/api/v1/studio", "http://127.0.0.1:9000/api/v1/studio"},
      {"https://station.example.org/%2e", "/api/v1/carts", "https://station.example.org/api/v1/carts"},
  };
  for (const auto& [address, path, url] : cases) {
    // The designated initializers leave method at GET and content_type and time_limit empty.
    auto request = outgoing(address, {.path = path, .bearer = "KEY"});
    ASSERT_TRUE(request) << address << ": " << request.error();
    EXPECT_EQ(request->url, url) << address;
    EXPECT_EQ(request->method, "GET") << address;
    EXPECT_EQ(request->headers, std::vector<std::string>{"Authorization: Bearer KEY"}) << address;
    EXPECT_EQ(request->body, "") << address;
    EXPECT_FALSE(request->time_limit) << address;
  }
}

TEST(Outgoing, CarriesTheMethodTheBearerTheMediaTypeTheBodyAndTheLimit) {
  // With a media type, Content-Type follows Authorization, in that order.
  auto request = outgoing("http://127.0.0.1:4000", {.method = "POST",
                                                    .path = "/api/v1/sessions",
                                                    .bearer = "sign-in",
                                                    .content_type = "application/json",
                                                    .body = R"({"password":"pw","username":"maya"})",
                                                    .time_limit = 5s});
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->url, "http://127.0.0.1:4000/api/v1/sessions");
  EXPECT_EQ(request->headers,
            (std::vector<std::string>{"Authorization: Bearer sign-in", "Content-Type: application/json"}));
  EXPECT_EQ(request->body, R"({"password":"pw","username":"maya"})");
  // The 5s literal is stored as 5000 milliseconds.
  EXPECT_EQ(request->time_limit, std::chrono::milliseconds(5000));
}

TEST(Outgoing, AnAddressTheRulesRefuseGivesOnlyTheirSentence) {
  // One address for each refusal: no scheme, a path, a user, and plain http to a far host by IPv4
  // and by IPv6.
  for (std::string_view address : {"station.example.org", "https://station.example.org/studio",
                                   "https://ada@station.example.org", "http://8.8.8.8",
                                   "http://[2001:db8::1]:8080"}) {
    auto request = outgoing(address, {.path = "/api/v1/carts", .bearer = "KEY"});
    ASSERT_FALSE(request) << address;
    // Compares with clean_url's own error rather than a copy, so the two sentences cannot drift
    // apart.
    EXPECT_EQ(request.error(), clean_url(address).error()) << address;
  }
}

TEST(Outgoing, NothingThatWouldEndAHeaderLineIsSent) {
  // Each of these would end the line it is written on and start a header,
  // or a request, of its own.
  const std::pair<ToStation, std::string> cases[] = {
      {{.path = "/api/v1/carts", .bearer = "KEY\r\nX-Evil: 1"}, "The key has a character that cannot be sent."},
      {{.path = "/api/v1/carts", .bearer = "KEY\n"}, "The key has a character that cannot be sent."},
      {{.path = "/api/v1/carts", .bearer = std::string("KEY\0X", 5)}, "The key has a character that cannot be sent."},
      {{.path = "/api/v1/carts", .bearer = "KEY\x7f"}, "The key has a character that cannot be sent."},
      {{.path = "/api/v1/carts", .bearer = "KEY\tX"}, "The key has a character that cannot be sent."},
      {{.method = "GET\r\nX-Evil: 1", .path = "/api/v1/carts", .bearer = "KEY"}, "not a method: GET\r\nX-Evil: 1"},
      {{.method = "GE T", .path = "/api/v1/carts", .bearer = "KEY"}, "not a method: GE T"},
      {{.method = "", .path = "/api/v1/carts", .bearer = "KEY"}, "not a method: "},
      {{.path = "/api/v1/carts", .bearer = "KEY", .content_type = "text/plain\r\nX-Evil: 1"},
       "not a content type: text/plain\r\nX-Evil: 1"},
      {{.path = "/api/v1/carts HTTP/1.1\r\nX-Evil: 1", .bearer = "KEY"},
       "not a station path: /api/v1/carts HTTP/1.1\r\nX-Evil: 1"},
  };
  // The cases show that a tab, a NUL and \x7f in the bearer are refused as well as CR and LF; the
  // NUL bearer is built with an explicit length of 5 so the bytes after the NUL stay in the
  // string.
  for (const auto& [to_station, sentence] : cases) {
    auto request = outgoing("http://127.0.0.1:4000", to_station);
    ASSERT_FALSE(request) << sentence;
    EXPECT_EQ(request.error(), sentence);
  }
  // Spaces and text beyond ASCII end no line.
  auto request = outgoing("http://127.0.0.1:4000", {.path = "/api/v1/carts",
                                                    .bearer = "KEY\u00e9",
                                                    .content_type = "text/plain; charset=\"utf-8\""});
  // Quotes, a semicolon and a space in a media type's parameter pass too.
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->headers, (std::vector<std::string>{"Authorization: Bearer KEY\u00e9",
                                                        "Content-Type: text/plain; charset=\"utf-8\""}));
}

TEST(SignInEnded, IsARedirectToTheSignInPage) {
  // Each case is a status, the Location value or none, and whether the sign-in has ended.
  const std::tuple<int, std::optional<std::string>, bool> cases[] = {
      {302, "/login", true},
      {302, "https://station.example.org/login?next=%2F", true},
      {300, "/login", true},
      {399, "/account/login", true},
      {307, "/login\t", true},
      // Not a redirect, however the Location reads.
      {299, "/login", false},
      {400, "/login", false},
      {200, "/login", false},
      // A redirect elsewhere, or nowhere.
      {302, "/elsewhere", false},
      {302, "/Login", false},
      {302, std::nullopt, false},
      // A Location that is not visible ASCII counts as absent.
      {303, "/login\x01", false},
      {303, "/login\xc2\xa0", false},
  };
  for (const auto& [status, location, ended] : cases) {
    // The head carries content-length as well, so the location header has to be picked out from
    // among others.
    net::Head head{status, {{"content-length", "0"}}};
    if (location) head.headers.emplace_back("location", *location);
    EXPECT_EQ(sign_in_ended(head), ended) << status << " " << location.value_or("(none)");
  }
}

}  // namespace
}  // namespace tarnwell
