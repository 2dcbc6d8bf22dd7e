#pragma once
// Semantic versions (semver.org 2.0), which decide whether a published
// version is newer than the running one.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // the pre-release identifiers, in order
  std::string build;             // build metadata, which never orders versions

  // The version as semver writes it, without a leading "v".
  std::string text() const;
};

// Reads a version. A leading "v", as in a release tag, is allowed.
std::optional<Version> parse_version(std::string_view text);

// Precedence as semver defines it: build metadata is ignored, and a
// pre-release comes before the release it leads up to.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace tarnwell
