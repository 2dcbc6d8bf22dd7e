#include "url/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tarnwell::url {
namespace {

using nlohmann::json;

// The web-platform-tests' URL vectors, from the directory the build names.
std::filesystem::path vectors_dir() { return TARNWELL_WPT_URL_DIR; }

int escape_value(const std::string& text, size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int value = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const char c = text[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Some vectors hold lone UTF-16 surrogates ("\uD800"), to see what a parser
// makes of a JavaScript string that is not valid Unicode. A browser turns
// each into U+FFFD before its parser sees it, and nlohmann::json refuses them
// outright, so they become "\uFFFD" here.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    const int value = escape_value(text, i);
    if (value < 0) {  // any other escape, "\\" included
      out.append(text, i, 2);
      i += 2;
    } else if (value >= 0xd800 && value <= 0xdbff && escape_value(text, i + 6) >= 0xdc00 &&
               escape_value(text, i + 6) <= 0xdfff) {
      out.append(text, i, 12);
      i += 12;
    } else if (value >= 0xd800 && value <= 0xdfff) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out.append(text, i, 6);
      i += 6;
    }
  }
  return out;
}

json load_vectors(const std::string& name) {
  const std::filesystem::path path = vectors_dir() / name;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return json::array();
  }
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replace_lone_surrogates(text.str()));
}

TEST(VectorFiles, LoneSurrogatesBecomeReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("a\uD800b")", R"("a\uFFFDb")"},
      {R"("\uDFFF")", R"("\uFFFD")"},
      {R"("\uD83D\uDCA9")", R"("\uD83D\uDCA9")"},   // a pair stays
      {R"("\uD800\uD801")", R"("\uFFFD\uFFFD")"},   // two highs are no pair
      {R"("\\uD800")", R"("\\uD800")"},             // an escaped backslash
      {R"("\u00e9")", R"("\u00e9")"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(replace_lone_surrogates(in), out) << in;
}

std::string part(const Url& url, std::string_view name) {
  if (name == "href") return url.href();
  if (name == "protocol") return url.protocol();
  if (name == "username") return url.username;
  if (name == "password") return url.password;
  if (name == "host") return url.host_text();
  if (name == "hostname") return url.hostname();
  if (name == "port") return url.port_text();
  if (name == "pathname") return url.pathname();
  if (name == "search") return url.search();
  if (name == "hash") return url.hash();
  if (name == "origin") return url.origin();
  ADD_FAILURE() << "no part named " << name;
  return {};
}

constexpr std::string_view kParts[] = {"href",     "protocol", "username", "password", "host",  "hostname",
                                       "port",     "pathname", "search",   "hash",     "origin"};

// Whether text starts with a special scheme, the way the vectors are grouped
// for this parser's obligations (read from the text, not by the parser).
bool names_special_scheme(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
  const size_t colon = text.find(':', start);
  if (colon == std::string::npos) return false;
  std::string scheme = text.substr(start, colon - start);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* special : {"http", "https", "ws", "wss", "ftp", "file"}) {
    if (scheme == special) return true;
  }
  return false;
}

// Runs one urltestdata vector as the WPT harness does: a base that does not
// parse makes the whole construction fail.
std::optional<Url> parse_vector(const json& vector) {
  const std::string input = vector.at("input");
  if (!vector.at("base").is_string()) return parse(input);
  const auto base = parse(vector.at("base").get<std::string>());
  if (!base) return std::nullopt;
  return parse(input, &*base);
}

TEST(WptUrlTestData, EveryVectorParsesAsTheStandardSays) {
  size_t passed = 0, failed = 0, special = 0, failure_vectors = 0;
  for (const json& vector : load_vectors("urltestdata.json")) {
    if (!vector.is_object()) continue;  // the file's comments
    const std::string input = vector.at("input");
    const bool must_fail = vector.value("failure", false);
    const bool is_special = names_special_scheme(input) ||
                            (vector.at("base").is_string() && names_special_scheme(vector.at("base")));
    special += is_special;
    failure_vectors += must_fail;

    std::string mismatches;
    const std::optional<Url> url = parse_vector(vector);
    if (must_fail) {
      if (url) mismatches = "\n  parsed as " + url->href() + " but must fail";
    } else if (!url) {
      mismatches = "\n  did not parse";
    } else {
      for (std::string_view name : kParts) {
        if (!vector.contains(name)) continue;
        const std::string want = vector.at(name);
        const std::string got = part(*url, name);
        if (got != want) {
          mismatches += "\n  " + std::string(name) + ": " + json(got).dump() + ", want " + json(want).dump();
        }
      }
    }
    if (mismatches.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input " << json(input).dump() << " base " << vector.at("base").dump() << mismatches;
    }
  }
  std::cout << "[ vectors  ] urltestdata.json: " << passed << " passed, " << failed << " failed, 0 skipped ("
            << special << " with a special scheme, " << failure_vectors << " that must fail)\n";
  EXPECT_GT(passed + failed, 500u) << "the vector file is missing or cut short";
}

// Serializing and parsing again must give the same URL, or a URL that the
// studio stores and reloads would drift.
TEST(WptUrlTestData, HrefParsesBackToTheSameUrl) {
  size_t checked = 0;
  for (const json& vector : load_vectors("urltestdata.json")) {
    if (!vector.is_object() || vector.value("failure", false)) continue;
    const std::optional<Url> url = parse_vector(vector);
    if (!url) continue;  // reported by the test above
    ++checked;
    const std::optional<Url> again = parse(url->href());
    ASSERT_TRUE(again.has_value()) << url->href();
    EXPECT_EQ(again->href(), url->href());
    EXPECT_EQ(again->host, url->host) << url->href();
  }
  EXPECT_GT(checked, 300u);
}

// As the WPT's toascii test does, each domain goes through the URL parser in
// "https://{input}/x".
TEST(WptToAscii, EveryDomainConvertsAsUts46Says) {
  size_t passed = 0, failed = 0;
  for (const json& vector : load_vectors("toascii.json")) {
    if (!vector.is_object()) continue;
    const std::string input = vector.at("input");
    const std::optional<Url> url = parse("https://" + input + "/x");
    std::string mismatch;
    if (vector.at("output").is_null()) {
      if (url) mismatch = "host " + json(url->host_text()).dump() + " but must fail";
    } else {
      const std::string want = vector.at("output");
      if (!url) {
        mismatch = "did not parse, want " + json(want).dump();
      } else if (url->host_text() != want || url->hostname() != want || url->pathname() != "/x" ||
                 url->href() != "https://" + want + "/x") {
        mismatch = "href " + json(url->href()).dump() + ", want host " + json(want).dump();
      }
    }
    if (mismatch.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << json(input).dump() << ": " << mismatch;
    }
  }
  std::cout << "[ vectors  ] toascii.json: " << passed << " passed, " << failed << " failed, 0 skipped\n";
  EXPECT_GT(passed + failed, 30u) << "the vector file is missing or cut short";
}

// The numbers behind the host text, which is what decides whether a host is
// loopback or private.
TEST(Host, IPv4KeepsItsNumber) {
  const struct {
    const char* input;
    uint32_t address;
    const char* text;
  } cases[] = {
      {"http://0x7f.1/", 0x7f000001, "127.0.0.1"},
      {"http://127.1/", 0x7f000001, "127.0.0.1"},
      {"http://0177.0.0.1/", 0x7f000001, "127.0.0.1"},
      {"http://2130706433/", 0x7f000001, "127.0.0.1"},
      {"http://10.0.0.1./", 0x0a000001, "10.0.0.1"},
      {"http://192.168.257/", 0xc0a80101, "192.168.1.1"},
      {"http://0xffffffff/", 0xffffffff, "255.255.255.255"},
      {"http://0/", 0, "0.0.0.0"},
      {"http://0x/", 0, "0.0.0.0"},
      {"http://%31%32%37.1/", 0x7f000001, "127.0.0.1"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url && url->host) << c.input;
    EXPECT_EQ(url->host->kind, HostKind::IPv4) << c.input;
    EXPECT_EQ(url->host->ipv4, c.address) << c.input;
    EXPECT_EQ(url->host->text, c.text) << c.input;
    EXPECT_EQ(url->host->address(), c.text) << c.input;
  }
}

TEST(Host, IPv6KeepsItsPieces) {
  using Pieces = std::array<uint16_t, 8>;
  const struct {
    const char* input;
    Pieces pieces;
    const char* text;
  } cases[] = {
      {"http://[::1]/", {0, 0, 0, 0, 0, 0, 0, 1}, "[::1]"},
      {"http://[::]/", {0, 0, 0, 0, 0, 0, 0, 0}, "[::]"},
      {"http://[::ffff:127.0.0.1]/", {0, 0, 0, 0, 0, 0xffff, 0x7f00, 1}, "[::ffff:7f00:1]"},
      {"http://[1:0:0:2::3:0]/", {1, 0, 0, 2, 0, 0, 3, 0}, "[1::2:0:0:3:0]"},
      {"http://[1:2:3:4:5:6:7:8]/", {1, 2, 3, 4, 5, 6, 7, 8}, "[1:2:3:4:5:6:7:8]"},
      {"http://[2001:db8::]/", {0x2001, 0xdb8, 0, 0, 0, 0, 0, 0}, "[2001:db8::]"},
      {"http://[0:0:1::1:0:0]/", {0, 0, 1, 0, 0, 1, 0, 0}, "[::1:0:0:1:0:0]"},
      {"http://[1::2:3:4:5:6:7]/", {1, 0, 2, 3, 4, 5, 6, 7}, "[1:0:2:3:4:5:6:7]"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url && url->host) << c.input;
    EXPECT_EQ(url->host->kind, HostKind::IPv6) << c.input;
    EXPECT_EQ(url->host->ipv6, c.pieces) << c.input;
    EXPECT_EQ(url->host->text, c.text) << c.input;
    const std::string_view text = c.text;
    EXPECT_EQ(url->host->address(), text.substr(1, text.size() - 2)) << c.input;
  }
}

TEST(Host, KindFollowsTheSchemeAndTheText) {
  const struct {
    const char* input;
    HostKind kind;
    const char* text;
  } cases[] = {
      {"http://Example.COM./", HostKind::Domain, "example.com."},
      {"http://b\xc3\xbc" "cher.de/", HostKind::Domain, "xn--bcher-kva.de"},
      {"sc://Ex%41mple/", HostKind::Opaque, "Ex%41mple"},
      {"sc://b\xc3\xbc" "cher/", HostKind::Opaque, "b%C3%BCcher"},
      {"sc:///x", HostKind::Empty, ""},
      {"file:///C:/x", HostKind::Empty, ""},
      {"file://localhost/x", HostKind::Empty, ""},
      {"file://server/share", HostKind::Domain, "server"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url && url->host) << c.input;
    EXPECT_EQ(url->host->kind, c.kind) << c.input;
    EXPECT_EQ(url->host->text, c.text) << c.input;
  }
  const auto no_host = parse("mailto:someone@example.com");
  ASSERT_TRUE(no_host.has_value());
  EXPECT_FALSE(no_host->host.has_value());
  EXPECT_TRUE(no_host->has_opaque_path());
}

TEST(Host, RefusesNumbersThatAreNoAddress) {
  for (const char* input : {"http://4294967296/", "http://256.0.0.1/", "http://1.2.3.4.5/", "http://foo.09/",
                            "http://0x100000000/", "http://1.0x100.0.0/", "http://[::1::]/", "http://[1:2:3:4:5:6:7:8:9]/",
                            "http://[::1.2.3]/", "http://[::01.2.3.4]/", "http://[1:2:3:4:5:6:7:1.2.3.4]/",
                            "http://[::1%5D/"}) {
    EXPECT_FALSE(parse(input).has_value()) << input;
  }
}

TEST(DomainToAscii, MapsAndEncodesAsUts46Says) {
  const struct {
    const char* domain;
    bool strict;
    std::optional<std::string> ascii;
  } cases[] = {
      {"EXAMPLE.com", false, "example.com"},
      {"fa\xc3\x9f.de", false, "xn--fa-hia.de"},                  // ß stays (non-transitional)
      {"\xcf\x82.gr", false, "xn--3xa.gr"},                       // so does final sigma
      {"FA\xc3\x9f.de", false, "xn--fa-hia.de"},
      {"\xef\xbc\xa7\xef\xbd\x8f.com", false, "go.com"},          // full-width letters
      {"a\xe3\x80\x82" "b", false, "a.b"},                        // ideographic full stop
      {"a\xe2\x80\xa0--", false, "xn--a---kp0a"},                 // hyphens where IDNA2008 forbids them
      {"\xf0\x9f\x92\xa9.la", false, "xn--ls8h.la"},               // an emoji
      {"XN--ZCA.de", false, "xn--zca.de"},
      {"xn--zca\xef\xbc\x8e" "de", false, "xn--zca.de"},
      {"xn--", false, std::nullopt},                               // empty Punycode
      {"xn--abc-", false, std::nullopt},                           // Punycode of plain ASCII
      {"xn--ZCA-", false, std::nullopt},
      {"xn--ls8h=", false, std::nullopt},
      {"a\xe2\x80\x8d", false, std::nullopt},                     // ZWJ without a virama before it
      {"\xd9\x8a" "a", false, std::nullopt},                      // RTL letter, then an LTR one
      {"\xd9\x8a.1", false, std::nullopt},                        // digit label after an RTL label
      {"1.\xd9\x8a", false, "1.xn--mhb"},
      {"\xcc\x81" "a", false, std::nullopt},                      // leading combining mark
      {"\xef\xbf\xbd", false, std::nullopt},                      // U+FFFD
      {"a b", false, std::nullopt},
      {"a\xc2\xa0" "b", false, std::nullopt},                     // NBSP maps to a space
      {"\xc2\xad", false, std::nullopt},                          // only an ignored character
      {"", false, std::nullopt},
      {"a\xff", false, std::nullopt},                             // not UTF-8
      {"under_score.example", false, "under_score.example"},
      {"under_score.example", true, std::nullopt},
      {"-x.example", true, std::nullopt},
      {"ab--c.example", true, std::nullopt},
      {"a\xe2\x80\xa0--", true, std::nullopt},
      {"example.com.", true, "example.com."},
      {"fa\xc3\x9f.de", true, "xn--fa-hia.de"},
      {"a..b", true, std::nullopt},
      {"\xe2\x89\xa0.example", false, "xn--1ch.example"},         // ≠
      {"\xe2\x89\xa0.example", true, std::nullopt},
      {"\xe0\xa4\xa4+", false, "xn--+-ovd"},                     // punctuation beside non-ASCII
      {"\xc3\x9f-\xcf\x82", false, "xn----pfa23t"},              // ß-ς: set aside, back in order
      {"\xc3\xbc+_-x", false, "xn--+_-x-zra"},
      {"a_\xc3\xbc", false, "xn--a_-yka"},
      {"\xef\xbd\x98\xef\xbd\x8e\xef\xbc\x8d\xef\xbc\x8dzca", false, "xn--zca"},  // full-width "xn--"
      {"\xc4\xb8\xc3\x9f", false, "xn--zca1p"},                 // ĸß: a placeholder letter of its own
      {"\xc3\x9f\xc4\xb8\xc6\x80\xc6\x88\xc6\x95\xc6\x9a", false, "xn--zca2puh6a3d4a"},
      {"\xd7\x90\xd6\xb4", false, "xn--cdb9c"},                 // RTL letter, then a mark
      {"\xd7\x90-\xd6\xb4", false, std::nullopt},              // RTL label ends in '-' and a mark
      {"\xd8\xa8\xd9\xa1", false, "xn--ngb8i"},                 // Arabic-Indic digit
      {"\xd8\xa8\xdb\xb1", false, "xn--ngb61b"},                // extended Arabic-Indic digit
      {"\xd8\xa8\xd9\xa1\xdb\xb1", false, std::nullopt},       // both kinds in one label
      {"\xd9\x8a.\xdb\xb1", false, std::nullopt},               // non-ASCII digit label, bidi domain
      {"\xdb\xb1.\xd9\x8a", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(domain_to_ascii(c.domain, c.strict), c.ascii) << json(c.domain).dump() << " strict " << c.strict;
  }
}

TEST(DomainToAscii, StrictModeLimitsLengths) {
  const std::string label63(63, 'a');
  EXPECT_EQ(domain_to_ascii(label63, true), label63);
  EXPECT_EQ(domain_to_ascii(label63 + "a", true), std::nullopt);
  EXPECT_EQ(domain_to_ascii(label63 + "a", false), label63 + "a");

  std::string name;
  while (name.size() < 253) name += name.empty() ? "a" : ".a";
  ASSERT_EQ(name.size(), 253u);
  EXPECT_EQ(domain_to_ascii(name, true), name);
  EXPECT_EQ(domain_to_ascii(name + ".", true), name + ".");
  EXPECT_EQ(domain_to_ascii(name + "a", true), std::nullopt);
}

// A label that encodes to more than 63 octets, which libidn2 will not take
// in one piece. The expected form comes from Python's punycode codec.
TEST(DomainToAscii, MapsLongLabelsInPieces) {
  std::string upper, lower;
  for (int i = 0; i < 16; ++i) {
    upper += "\xc3\x9c" "ber";  // "Über"
    lower += "\xc3\xbc" "ber";  // "über"
  }
  const std::string want = "xn--berberberberberberberberberberberberberberberber-v7eddddddddddddddd";
  EXPECT_EQ(domain_to_ascii(upper), want);
  EXPECT_EQ(domain_to_ascii(lower), want);
  EXPECT_EQ(domain_to_ascii(want), want);  // and the A-label is accepted back
}

// Input bytes that are not UTF-8 read as U+FFFD, one per bad sequence.
TEST(Parse, ReadsBadUtf8AsReplacementCharacters) {
  const struct {
    std::string input;
    const char* pathname;
  } cases[] = {
      {"http://h/\xff", "/%EF%BF%BD"},
      {"http://h/a\xe2\x82", "/a%EF%BF%BD"},        // cut short
      {"http://h/\xc0\xaf", "/%EF%BF%BD%EF%BF%BD"},  // overlong
      {"http://h/\xed\xa0\x80", "/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
      {"http://h/\xe2\x82x", "/%EF%BF%BDx"},
      {"http://h/\xf0\x9f\x92\xa9", "/%F0%9F%92%A9"},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << json(c.input).dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(url->pathname(), c.pathname);
  }
  EXPECT_FALSE(parse("http://ex\xff" "ample/").has_value());
}

TEST(Parse, PortsAndTheirDefaults) {
  const struct {
    const char* input;
    std::optional<uint16_t> port;
  } cases[] = {
      {"http://h:80/", std::nullopt}, {"http://h:8080/", 8080}, {"https://h:443/", std::nullopt},
      {"https://h:80/", 80},          {"ws://h:80/", std::nullopt}, {"wss://h:443/", std::nullopt},
      {"ftp://h:21/", std::nullopt},  {"sc://h:80/", 80},       {"http://h:0080/", std::nullopt},
      {"http://h:65535/", 65535},     {"http://h:/", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->port, c.port) << c.input;
  }
  EXPECT_FALSE(parse("http://h:65536/").has_value());
  EXPECT_FALSE(parse("http://h:99999999999999999999/").has_value());
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("file"), std::nullopt);
}

// An opaque path keeps its spaces, except one right before '?' or '#',
// which would otherwise be lost when the query or fragment is removed.
TEST(Parse, OpaquePathSpaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"data:a b", "data:a b"},
      {"data:a ?q", "data:a%20?q"},
      {"data:a #f", "data:a%20#f"},
      {"data:a  b ?q", "data:a  b%20?q"},
  };
  for (const auto& [input, href] : cases) {
    const auto url = parse(input);
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_EQ(url->href(), href);
  }
}

TEST(Parse, SpecialSchemes) {
  for (const char* scheme : {"http", "https", "ws", "wss", "ftp", "file"}) {
    const auto url = parse(std::string(scheme) + "://h/");
    ASSERT_TRUE(url.has_value()) << scheme;
    EXPECT_TRUE(url->special()) << scheme;
  }
  const auto other = parse("web+demo://h/");
  ASSERT_TRUE(other.has_value());
  EXPECT_FALSE(other->special());
}

}  // namespace
}  // namespace tarnwell::url
