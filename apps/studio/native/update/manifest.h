#pragma once
// The update manifest that the update server publishes: the version on
// offer, its notes and date, and for each platform where its package is
// and the package's signature.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/version.h"

namespace tarnwell {

// One published version as this program would install it.
struct Release {
  std::string version;               // semver text, without a leading "v"
  std::optional<std::string> notes;  // as published
  std::optional<std::int64_t> date;  // seconds since the Unix epoch
  std::string url;                   // the package's address, as the URL parser writes it
  std::string signature;             // the package's minisign signature, as published
};

// The names this program's package may be published under, the most
// particular first: "linux-x86_64-appimage", then "linux-x86_64".
std::vector<std::string> platform_names();

// Reads a manifest for the first of the platform names it has an entry for.
// The package address must be https, or plain http to this computer.
std::expected<Release, std::string> read_manifest(std::string_view text, std::span<const std::string> platforms);

// An RFC 3339 date and time as seconds since the Unix epoch; fractions of a
// second are dropped.
std::optional<std::int64_t> rfc3339_seconds(std::string_view text);

// The address to fetch, when it is https, or http to a loopback host (which
// tests use); else the sentence that refuses it.
std::expected<std::string, std::string> secure_address(std::string_view text, std::string_view what);

}  // namespace tarnwell
