#include "update/appimage.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "files.h"

namespace tarnwell {

namespace {

// Creates the file afresh for writing: whatever stands at the path, a stale
// copy, a link or a FIFO, is removed first, so that the write neither lands
// elsewhere nor waits for a reader. The error number is left in errno.
int create(const std::filesystem::path& path) {
  auto created = create_fresh(AT_FDCWD, path.string(), 0600);
  if (!created) {
    errno = created.error();
    return -1;
  }
  return created->release();
}

// Gives the new file its permissions and makes it durable, then closes it;
// the first error number wins.
int finish(int fd, mode_t mode, int error) {
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

std::expected<void, int> settle(const std::filesystem::path& path, int error) {
  if (error == 0) return {};
  ::unlink(path.c_str());
  return std::unexpected(error);
}

}  // namespace

std::optional<std::filesystem::path> running_appimage() {
  const char* value = std::getenv("APPIMAGE");
  if (!value || value[0] != '/') return std::nullopt;
  std::error_code error;
  auto path = std::filesystem::canonical(value, error);
  if (error || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

std::filesystem::path beside(const std::filesystem::path& file, std::string_view extension) {
  auto path = file;
  path.replace_extension(extension);
  if (path == file) path += "." + std::string(extension);
  return path;
}

std::expected<mode_t, int> permissions_of(const std::filesystem::path& file) {
  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0) return std::unexpected(errno);
  return facts.st_mode & 07777;
}

std::expected<void, int> write_whole(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  int fd = create(path);
  if (fd < 0) return std::unexpected(errno);
  auto written = write_all(fd, bytes);
  return settle(path, finish(fd, mode, written ? 0 : written.error()));
}

std::expected<void, int> copy_whole(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(errno);
  int out = create(to);
  if (out < 0) {
    int error = errno;
    ::close(in);
    return std::unexpected(error);
  }
  // An AppImage is tens of megabytes: it is copied in pieces, never held whole.
  std::vector<char> buffer(1 << 20);
  int error = 0;
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    auto written = write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (!written) {
      error = written.error();
      break;
    }
  }
  ::close(in);
  return settle(to, finish(out, mode, error));
}

std::expected<void, std::string> replace_appimage(const std::filesystem::path& appimage, std::string_view package) {
  // The new file must start as runnable as the old one, or the restart
  // that follows would fail.
  auto mode = permissions_of(appimage);
  if (!mode) return std::unexpected("cannot read " + appimage.string() + ": " + error_text(mode.error()));
  auto staging = beside(appimage, "update");
  if (auto written = write_whole(staging, package, *mode); !written) {
    return std::unexpected("cannot write " + staging.string() + ": " + error_text(written.error()));
  }
  if (::rename(staging.c_str(), appimage.c_str()) != 0) {
    int error = errno;
    ::unlink(staging.c_str());
    return std::unexpected("cannot replace " + appimage.string() + ": " + error_text(error));
  }
  sync_folder(appimage.parent_path());
  return {};
}

}  // namespace tarnwell
