/*
 * Tests clean_url, allowed and is_nearby against fixed inputs. The first test pins what is kept
 * after trimming, including letter case, ports and numeric hosts the parser reads as loopback; the
 * second maps each kind of refusal to its exact sentence; the third probes each nearby range just
 * inside and just outside its edges.
 */
#include "station/address.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

// Literal copies of the rule sentences, so a change to their wording in address.cpp must be made
// here as well or these tests fail.
constexpr const char* not_an_address =
    "The address starts with http:// or https://, like https://station.example.org";
constexpr const char* not_only_the_station =
    "The address is only the station's, like https://station.example.org, with no path.";
constexpr const char* plain_http_far_away =
    "Plain http:// is only for this computer and private networks, like "
    "http://192.168.1.20:8080. For a station on the internet, use https://, like "
    "https://station.example.org.";

TEST(CleanUrl, KeepsTheTextAsTypedOnceTrimmed) {
  // Each pair is the typed text and the cleaned text expected from it; allowed must agree with
  // clean_url for every one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  https://station.example.org/  ", "https://station.example.org"},
      {"\thttps://station.example.org///\n", "https://station.example.org"},
      // Letter case and the port stay as typed; the parser's form is not used.
      {"HTTPS://Station.Example.ORG:8443", "HTTPS://Station.Example.ORG:8443"},
      {"https://station.example.org:443", "https://station.example.org:443"},
      {"http://localhost:8080", "http://localhost:8080"},
      {"http://LocalHost", "http://LocalHost"},
      {"http://10.1.2.3", "http://10.1.2.3"},
      {"http://[fe80::1]:8000", "http://[fe80::1]:8000"},
      {"http://[::1]", "http://[::1]"},
      {"http://[::ffff:192.168.0.9]", "http://[::ffff:192.168.0.9]"},
      // Numbers the parser reads as 127.0.0.1.
      {"http://0x7f.1", "http://0x7f.1"},
      {"http://127.1:9000", "http://127.1:9000"},
      {"http://2130706433", "http://2130706433"},
      {"\xc2\xa0https://station.example.org\xe3\x80\x80", "https://station.example.org"},
      // White space before a trailing slash goes with it.
      {" https://station.example.org / ", "https://station.example.org"},
      {" http://0x7f.19900 / ", "http://0x7f.19900"},
      {"https://station.example.org/ /\t/", "https://station.example.org"},
  };
  for (const auto& [typed, cleaned] : cases) {
    auto result = clean_url(typed);
    // ASSERT stops the test at the first refusal and prints its sentence, since dereferencing the
    // result would not be valid past it.
    ASSERT_TRUE(result) << typed << ": " << result.error();
    EXPECT_EQ(*result, cleaned);
    EXPECT_TRUE(allowed(typed));
  }
}

TEST(CleanUrl, RefusesWithTheRulesSentence) {
  // Input that does not parse, including an unclosed IPv6 bracket, gives the first sentence; a URL
  // that parses but has another scheme, a path, a query, a fragment or a user gives the second, so
  // ftp, ws and mailto land there; a far host over plain http gives the third.
  const std::pair<std::string_view, const char*> cases[] = {
      {"", not_an_address},
      {"   ", not_an_address},
      {"station.example.org", not_an_address},
      {"https://", not_an_address},
      {"http://[::1", not_an_address},
      {"https://station.example.org/studio", not_only_the_station},
      {"https://station.example.org/?x=1", not_only_the_station},
      {"https://station.example.org?", not_only_the_station},
      {"https://station.example.org#desk", not_only_the_station},
      {"https://ada@station.example.org", not_only_the_station},
      {"https://:secret@station.example.org", not_only_the_station},
      {"ftp://station.example.org", not_only_the_station},
      {"ws://localhost", not_only_the_station},
      {"mailto:desk@station.example.org", not_only_the_station},
      {"http://station.example.org", plain_http_far_away},
      {"http://8.8.8.8", plain_http_far_away},
      {"http://localhost.example.org", plain_http_far_away},
      {"http://[2001:db8::1]", plain_http_far_away},
      // Looks private to a reader that stops at the dots; the parser reads a
      // domain name.
      {"http://192.168.1.1.example.org", plain_http_far_away},
      {"http://127.0.0.1%2eexample.org", plain_http_far_away},
  };
  for (const auto& [typed, sentence] : cases) {
    auto result = clean_url(typed);
    ASSERT_FALSE(result) << typed;
    EXPECT_EQ(result.error(), sentence) << typed;
    EXPECT_FALSE(allowed(typed));
  }
  // A port other than the default is not a path, so the address passes.
  EXPECT_TRUE(clean_url("https://station.example.org:8443"));
}

TEST(IsNearby, DrawsTheEdgesOfEachRange) {
  const std::pair<std::string_view, bool> cases[] = {
      {"localhost", true},        {"sub.localhost", false},    {"localhost6", false},
      {"127.255.255.255", true},  {"126.255.255.255", false},  {"128.0.0.0", false},
      {"10.0.0.0", true},         {"11.0.0.0", false},         {"9.255.255.255", false},
      {"172.15.255.255", false},  {"172.16.0.0", true},        {"172.31.255.255", true},
      {"172.32.0.0", false},      {"192.168.0.0", true},       {"192.169.0.0", false},
      {"192.167.255.255", false}, {"169.254.1.1", true},       {"169.255.0.0", false},
      {"100.63.255.255", false},  {"100.64.0.0", true},        {"100.127.255.255", true},
      {"100.128.0.0", false},     {"0.0.0.0", false},          {"[::1]", true},
      {"[::2]", false},           {"[::]", false},             {"[fbff::1]", false},
      {"[fc00::1]", true},        {"[fdff:ffff::1]", true},    {"[fe80::1]", true},
      {"[febf::1]", true},        {"[fec0::1]", false},        {"[::ffff:10.0.0.1]", true},
      {"[::ffff:8.8.8.8]", false}, {"[::ffff:127.0.0.1]", true}, {"[1::ffff:10.0.0.1]", false},
  };
  for (const auto& [host, nearby] : cases) {
    // Each host goes through a whole http URL so that is_nearby sees the host kind and value the
    // parser gives, as it does inside clean_url.
    auto parsed = url::parse("http://" + std::string(host));
    ASSERT_TRUE(parsed && parsed->host) << host;
    EXPECT_EQ(is_nearby(*parsed->host), nearby) << host;
  }
}

}  // namespace
}  // namespace tarnwell
