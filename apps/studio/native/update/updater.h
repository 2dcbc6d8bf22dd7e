#pragma once
// The self-updater: asks the update server for its manifest, downloads the
// package it names while reporting progress, and accepts the package only
// when its minisign signature is by the update key and names the version on
// offer.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/client.h"
#include "update/manifest.h"
#include "update/settings.h"
#include "update/updates.h"

namespace tarnwell {

// A package larger than this is refused rather than held in memory.
inline constexpr std::uint64_t package_limit = std::uint64_t{512} << 20;

// The version the update server offers when it is newer than the running
// one; nothing when there is no update. The settings must name an endpoint.
std::expected<std::optional<Release>, std::string> find_update(const UpdateSettings& settings, net::Client& client);

// Bytes received so far, and the size the server announced, if it did.
using Progress = std::function<void(std::uint64_t done, std::optional<std::uint64_t> total)>;

// Downloads the release's package and checks it; only a verified package
// comes back.
std::expected<Package, std::string> download_package(const Release& release, const UpdateSettings& settings,
                                                     net::Client& client, const Progress& progress);

// Checks that the signature is the update key's over these bytes, and that
// its trusted comment names the version: the word "version:{version}" among
// its words, as a release is signed (minisign -t "version:1.2.0 …"). Without
// that, a correctly signed older package could be offered as a newer one.
std::expected<void, std::string> check_package(const Release& release, std::string_view public_key,
                                               std::string_view bytes);

}  // namespace tarnwell
