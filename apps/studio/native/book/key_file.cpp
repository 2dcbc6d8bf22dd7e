#include "book/key_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwell {

std::expected<KeysFolder, std::string> KeysFolder::open(const std::filesystem::path& keys) {
  Descriptor folder(::open(keys.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) return std::unexpected(error_text(errno));
  struct stat facts {};
  if (::fstat(folder.get(), &facts) != 0) return std::unexpected(error_text(errno));
  // Another user's folder, even one this user may write in, could hand the
  // keys to that user.
  if (facts.st_uid != ::geteuid()) return std::unexpected(error_text(EPERM));
  return KeysFolder(std::move(folder));
}

std::expected<KeysFolder, std::string> KeysFolder::make(const std::filesystem::path& keys) {
  if (::mkdir(keys.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(error_text(errno));
  auto opened = open(keys);
  if (!opened) return opened;
  // The mode given to mkdir is narrowed by the umask, and a folder made by
  // an older version may be open to others: set it outright.
  if (::fchmod(opened->fd(), 0700) != 0) return std::unexpected(error_text(errno));
  return opened;
}

std::expected<std::string, std::string> KeysFolder::read(const std::string& name) const {
  return read_file_in(fd(), name);
}

std::expected<void, std::string> KeysFolder::write(const std::string& name, std::string_view key) const {
  auto replaced = replace_file(fd(), name, "." + name + ".tmp", key);
  if (!replaced) return std::unexpected(error_text(replaced.error().error));
  return {};
}

void KeysFolder::remove(const std::string& name) const {
  ::unlinkat(fd(), name.c_str(), 0);
}

bool KeysFolder::holds(const std::string& name) const {
  Descriptor file(::openat(fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat facts {};
  return file.get() >= 0 && ::fstat(file.get(), &facts) == 0 && S_ISREG(facts.st_mode) &&
         ::fchmod(file.get(), 0600) == 0;
}

}  // namespace tarnwell
