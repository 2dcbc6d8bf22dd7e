/*
 * Checks the manifest reader against hand-written server answers. It covers which platform entry
 * is taken, how the version and address are normalised, each refusal sentence, the nesting limit,
 * and the RFC 3339 conversion. The expected platform names assume an x86_64 build.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

// The names are read once, so every case uses the same fallback list, appimage first.
const std::vector<std::string> appimage_names = platform_names();

TEST(Manifest, NamesThePlatformWithItsBundleTypeFirst) {
  EXPECT_EQ(appimage_names, (std::vector<std::string>{"linux-x86_64-appimage", "linux-x86_64"}));
}

TEST(Manifest, ReadsTheReleaseForThisPlatform) {
  struct Case {
    const char* why;
    const char* text;
    Release expected;
  };
  // 1796119200 is 2026-12-01T10:00:00Z. The third case's 12:30:00.25+02:30 comes to the same
  // second once the offset is taken off and the fraction dropped.
  const Case cases[] = {
      {"the AppImage entry before the bare platform's",
       R"({"version":"1.2.0","notes":"Faster desk.","pub_date":"2026-12-01T10:00:00Z","platforms":{
           "linux-x86_64":{"url":"https://u.example/plain","signature":"S1"},
           "linux-x86_64-appimage":{"url":"https://u.example/app","signature":"S2"},
           "windows-x86_64":{"url":"https://u.example/w","signature":"S3"}}})",
       {"1.2.0", "Faster desk.", 1796119200, "https://u.example/app", "S2"}},
      {"the bare platform when no AppImage entry is there, `name` for `version`",
       R"({"name":"v1.3.0-rc.1","platforms":{"linux-x86_64":{"url":"https://u.example/p","signature":"S"}}})",
       {"1.3.0-rc.1", std::nullopt, std::nullopt, "https://u.example/p", "S"}},
      {"a top-level address and signature; an offset and fraction in the date; null optionals",
       R"({"version":"2.0.0","notes":null,"pub_date":"2026-12-01T12:30:00.25+02:30","url":"https://u.example/a b","signature":"S"})",
       {"2.0.0", std::nullopt, 1796119200, "https://u.example/a%20b", "S"}},
      {"plain http to this computer",
       R"({"version":"1.2.0","url":"http://127.0.0.1:8123/p","signature":"S"})",
       {"1.2.0", std::nullopt, std::nullopt, "http://127.0.0.1:8123/p", "S"}},
  };
  // ASSERT stops at the first refused case and prints its reason and the error.
  for (const auto& c : cases) {
    auto release = read_manifest(c.text, appimage_names);
    ASSERT_TRUE(release.has_value()) << c.why << ": " << release.error();
    EXPECT_EQ(release->version, c.expected.version) << c.why;
    EXPECT_EQ(release->notes, c.expected.notes) << c.why;
    EXPECT_EQ(release->date, c.expected.date) << c.why;
    EXPECT_EQ(release->url, c.expected.url) << c.why;
    EXPECT_EQ(release->signature, c.expected.signature) << c.why;
  }
}

TEST(Manifest, RefusesAManifestItCannotUse) {
  // Each expected sentence is a prefix of the error, because some errors end with the reader's or
  // the parser's own detail.
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "failed to deserialize update response: "},
      {"[1,2]", "failed to deserialize update response: the answer is not a JSON object"},
      {R"({"url":"https://u.example/p","signature":"S"})", "failed to deserialize update response: missing field `version`"},
      {R"({"version":1,"url":"https://u.example/p","signature":"S"})", "failed to deserialize update response: `version` is not text"},
      {R"({"version":"1.2","url":"https://u.example/p","signature":"S"})",
       "failed to deserialize update response: `version` is not a semantic version: 1.2"},
      {R"({"version":"1.2.0","pub_date":"1 December 2026","url":"https://u.example/p","signature":"S"})",
       "failed to deserialize update response: `pub_date` is not an RFC 3339 date and time: \"1 December 2026\""},
      {R"({"version":"1.2.0","notes":["a"],"url":"https://u.example/p","signature":"S"})",
       "failed to deserialize update response: `notes` is not text"},
      {R"({"version":"1.2.0"})",
       "failed to deserialize update response: the manifest has neither `platforms` nor `url` and `signature`"},
      {R"({"version":"1.2.0","url":"https://u.example/p"})", "failed to deserialize update response: missing field `signature`"},
      {R"({"version":"1.2.0","platforms":{"darwin-aarch64":{"url":"https://u.example/p","signature":"S"}}})",
       "None of the fallback platforms `linux-x86_64-appimage, linux-x86_64` were found in the response `platforms` object"},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64-appimage":{"signature":"S"}}})",
       "failed to deserialize update response: missing field `url`"},
      {R"({"version":"1.2.0","url":"http://u.example/p","signature":"S"})",
       "the package address must use https: http://u.example/p"},
      {R"({"version":"1.2.0","url":"http://192.168.1.2/p","signature":"S"})",
       "the package address must use https: http://192.168.1.2/p"},
      {R"({"version":"1.2.0","url":"file:///packages/p","signature":"S"})", "the package address is not a web address: file:///packages/p"},
  };
  for (const auto& [text, sentence] : cases) {
    auto release = read_manifest(text, appimage_names);
    ASSERT_FALSE(release.has_value()) << text;
    EXPECT_TRUE(release.error().starts_with(sentence)) << text << "\n  " << release.error();
    // A sentence ending in ": " must be followed by some detail, so an empty reason would fail.
    if (std::string_view(sentence).ends_with(": ")) {
      EXPECT_GT(release.error().size(), std::string_view(sentence).size()) << text;
    }
  }
  // With a single platform name, the refusal uses the singular sentence instead of the fallback
  // list.
  const std::string bare[] = {"linux-x86_64"};
  auto single = read_manifest(R"({"version":"1.2.0","platforms":{}})", bare);
  EXPECT_EQ(single.error(), "the platform `linux-x86_64` was not found in the response `platforms` object");
}

TEST(Manifest, RefusesAManifestNestedTooDeep) {
  // Builds depth opening brackets followed by as many closing ones.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string tail = R"(,"url":"https://u.example/p","signature":"S"})";
  // 300000 levels in pub_date and 128 in a field the manifest never uses are both refused as
  // unreadable.
  const std::string too_deep[] = {
      R"({"version":"1.2.0","pub_date":)" + nested(300000) + tail,
      R"({"version":"1.2.0","extra":)" + nested(128) + tail,
  };
  for (const auto& text : too_deep) {
    auto release = read_manifest(text, appimage_names);
    ASSERT_FALSE(release.has_value()) << text.substr(0, 40);
    EXPECT_TRUE(release.error().starts_with("failed to deserialize update response: ")) << release.error();
  }
  // 127 levels still read, which places the limit between 127 and 128 arrays below the top object.
  EXPECT_TRUE(read_manifest(R"({"version":"1.2.0","extra":)" + nested(127) + tail, appimage_names).has_value());
}

TEST(Manifest, ReadsRfc3339Dates) {
  // "-01:00" adds an hour: 1796119200 + 3600 = 1796122800. 1969-12-31T23:59:59Z gives -1, and
  // 23:59:60 reads as 23:59:59.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2000-02-29t23:59:59z", 951868799},
      {"2026-12-01T10:00:00-01:00", 1796122800},
      {"1969-12-31T23:59:59Z", -1},
      {"2016-12-31T23:59:60Z", 1483228799},
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-12-01 10:00:00Z", std::nullopt},
      {"2026-12-01T10:00:00", std::nullopt},
      {"2026-12-01T24:00:00Z", std::nullopt},
      {"2026-12-01T10:00:00.Z", std::nullopt},
      {"2026-12-01T10:00:00+0100", std::nullopt},
      {"2026-13-01T10:00:00Z", std::nullopt},
      {"2026-12-01", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(rfc3339_seconds(text), seconds) << text;
}

}  // namespace
}  // namespace tarnwell
