/*
 * Keeps the update found by the last check and the verified package downloaded for it, in two
 * slots each guarded by its own mutex. record_check and keep_package lock both slots at once, so
 * comparing the versions and writing a slot happen as one step that no other call can split. The
 * lookups that need only the package take just its lock.
 */
#include "update/updates.h"

namespace tarnwell {

Updates::Updates() : Updates(built_in_update_settings()) {}

Updates::Updates(UpdateSettings settings) : settings_(std::move(settings)) {}

std::optional<Release> Updates::found() const {
  std::lock_guard guard(found_lock_);
  return found_;
}

bool Updates::record_check(std::optional<Release> release) {
  std::scoped_lock guard(found_lock_, package_lock_);
  // The package survives only when the new check names the same version as the old one: with 1.2.0
  // found and downloaded, a check finding 1.3.0, or nothing, drops it.
  if (!release || !found_ || found_->version != release->version) package_.reset();
  found_ = std::move(release);
  return found_ && package_ && package_->version == found_->version;
}

bool Updates::keep_package(Package package) {
  std::scoped_lock guard(found_lock_, package_lock_);
  if (!found_ || found_->version != package.version) return false;
  package_ = std::move(package);
  return true;
}

bool Updates::has_package(std::string_view version) const {
  std::lock_guard guard(package_lock_);
  return package_ && package_->version == version;
}

std::optional<Package> Updates::take_package(std::string_view version) {
  std::lock_guard guard(package_lock_);
  if (!package_ || package_->version != version) return std::nullopt;
  // Moving out of an optional leaves it still engaged with moved-from contents, so the reset is
  // what lets has_package answer false afterwards.
  std::optional<Package> taken = std::move(package_);
  package_.reset();
  return taken;
}

void Updates::put_back(Package package) {
  // This goes through keep_package, so a package whose version is no longer the found one is
  // dropped silently, and the answer is discarded.
  keep_package(std::move(package));
}

}  // namespace tarnwell
