/*
 * Checks parse_version and compare against semver's ordering, its handling of build metadata and a
 * leading "v", and inputs that are not versions.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

// A failed parse is recorded, but a default 0.0.0 comes back so the comparisons after it still
// run.
Version read(std::string_view text) {
  auto version = parse_version(text);
  EXPECT_TRUE(version.has_value()) << text;
  return version.value_or(Version{});
}

TEST(Version, OrdersVersionsAsSemverDoes) {
  // Each is lower than the next, semver's own list among them.
  const char* ascending[] = {"0.9.9",        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",            "1.0.1",
                             "1.1.0",        "1.2.0",       "1.10.0",        "2.0.0-0",          "2.0.0"};
  // Each adjacent pair is checked in both directions, so a compare that ignored its argument order
  // would fail.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_TRUE(compare(read(ascending[i]), read(ascending[i + 1])) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare(read(ascending[i + 1]), read(ascending[i])) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(Version, IgnoresBuildMetadataAndALeadingV) {
  EXPECT_TRUE(compare(read("1.2.0+build.7"), read("1.2.0")) == 0);
  EXPECT_TRUE(compare(read("v1.2.0"), read("1.2.0")) == 0);
  // The text drops the leading "v" but keeps the build metadata.
  EXPECT_EQ(read("v1.2.0-rc.1+exp.sha.5114f85").text(), "1.2.0-rc.1+exp.sha.5114f85");
}

TEST(Version, RefusesWhatIsNotASemanticVersion) {
  for (const char* text : {"", "v", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                           "1.2.3+", "1.2.3+a+b", " 1.2.3", "1.2.3 ", "1.2.x", "1.-2.3", "V1.2.3",
                           "99999999999999999999.0.0", "1.2.3-é"}) {
    // Among these, "1.2.3-01" is a numeric pre-release with a leading zero, and "1.2.3-é" holds a
    // byte outside identifier's set.
    EXPECT_FALSE(parse_version(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tarnwell
