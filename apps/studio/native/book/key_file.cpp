#include "book/key_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"

namespace tarnwell {

std::expected<void, std::string> make_keys_folder(const std::filesystem::path& keys) {
  if (::mkdir(keys.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(error_text(errno));
  std::error_code error;
  if (!std::filesystem::is_directory(keys, error)) {
    return std::unexpected(error ? error.message() : error_text(ENOTDIR));
  }
  // The mode given to mkdir is narrowed by the umask, and a folder made by
  // an older version may be open to others: set it outright.
  if (::chmod(keys.c_str(), 0700) != 0) return std::unexpected(error_text(errno));
  return {};
}

std::expected<void, std::string> write_key_file(const std::filesystem::path& file,
                                                std::string_view key) {
  // A new file under a name of its own, created by mkstemp with mode 0600
  // and no wider whatever the umask, so that no moment exists in which the
  // key is readable by others; it replaces the old file only once written.
  std::string temporary =
      (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(error_text(errno));
  auto fail = [&](int error) -> std::expected<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(error_text(error));
  };
  // The umask may have narrowed the mode below what the owner needs.
  if (::fchmod(fd, 0600) != 0) return fail(errno);
  if (auto written = write_all(fd, key); !written) return fail(written.error());
  if (::fsync(fd) != 0) return fail(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(errno);
  sync_folder(file.parent_path());
  return {};
}

}  // namespace tarnwell
