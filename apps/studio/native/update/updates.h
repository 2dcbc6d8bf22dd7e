#pragma once
// Updates: the managed state of the self-update engine. Its two slots, each
// behind its own lock, hold the update found by the last check and the
// package downloaded for it; a third lock lets one install or rollback run
// at a time. Nothing here survives a restart.

#include <mutex>
#include <optional>
#include <string>

#include "update/manifest.h"
#include "update/settings.h"

namespace tarnwell {

// Verified package bytes, with the version they were verified for: a package
// is only ever installed as the version its signature names.
struct Package {
  std::string version;
  std::string bytes;
};

class Updates {
 public:
  // With the settings this program was built with.
  Updates();
  explicit Updates(UpdateSettings settings);
  Updates(const Updates&) = delete;
  Updates& operator=(const Updates&) = delete;

  const UpdateSettings& settings() const { return settings_; }

  // A copy of the found update.
  std::optional<Release> found() const;

  // Records what a check found. A different version, or none, discards the
  // downloaded package. Answers whether a package of the found version is
  // downloaded.
  bool record_check(std::optional<Release> release);

  // Keeps a verified package, but only while the found update is still the
  // version it was verified for: a check that found another version during
  // the download has made it stale. Answers whether it was kept.
  bool keep_package(Package package);

  // Whether a package of this version is downloaded.
  bool has_package(std::string_view version) const;

  // Takes the package of this version out of its slot.
  std::optional<Package> take_package(std::string_view version);

  // Puts back a package that could not be installed, so a second try need
  // not download again, unless a check has moved on to another version.
  void put_back(Package package);

  // The one install or rollback that may run: an empty lock when another
  // is already running.
  std::unique_lock<std::mutex> try_operation() { return std::unique_lock(operation_, std::try_to_lock); }

 private:
  UpdateSettings settings_;
  // When both slots are needed, found_lock_ is taken first.
  mutable std::mutex found_lock_;
  std::optional<Release> found_;
  mutable std::mutex package_lock_;
  std::optional<Package> package_;
  std::mutex operation_;
};

}  // namespace tarnwell
