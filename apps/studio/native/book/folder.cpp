#include "book/folder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "files.h"

namespace tarnwell {

namespace {

constexpr const char* lock_name = "stations.lock";

void lock_whole(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Opens the lock file, made if missing. A link planted at its name is not
// followed, nor anything else waited on (a FIFO): it is taken away and the
// lock file made afresh, so that nothing is created or locked elsewhere.
int open_lock_file(const std::filesystem::path& folder) {
  const auto path = folder / lock_name;
  constexpr int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), flags, 0600);
  return fd;
}

}  // namespace

BookFolder BookFolder::hold(std::filesystem::path path) {
  BookFolder folder(std::move(path));
  for (;;) {
    if (int fd = open_lock_file(folder.path_); fd >= 0) {
      lock_whole(fd);
      folder.lock_fd_ = fd;
      return folder;
    }
    if (errno != ENOENT) return folder;

    // The folder above is the desktop's configuration folder, which a new
    // account may not have yet.
    std::filesystem::path parent = folder.path_.parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
    int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return folder;
    lock_whole(fd);
    // Another copy may have made the book folder while this one waited; its
    // own lock file is then the one to take.
    if (!std::filesystem::exists(folder.path_, ignored)) {
      folder.parent_fd_ = fd;
      return folder;
    }
    ::close(fd);
  }
}

BookFolder::BookFolder(BookFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_fd_(other.lock_fd_), parent_fd_(other.parent_fd_) {
  other.lock_fd_ = -1;
  other.parent_fd_ = -1;
}

BookFolder::~BookFolder() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
  if (parent_fd_ >= 0) ::close(parent_fd_);
}

std::expected<void, std::string> BookFolder::make() {
  if (parent_fd_ < 0) {
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    if (error) return std::unexpected(error.message());
    return {};
  }
  // The folder is built aside with its lock file already held and then
  // renamed into place, so that another copy never finds it unlocked: the
  // first moment it can see the folder, its lock is taken.
  std::filesystem::path parent = path_.parent_path();
  std::string aside = (parent / ("." + path_.filename().string() + ".XXXXXX")).string();
  if (!::mkdtemp(aside.data())) return std::unexpected(error_text(errno));
  int fd = open_lock_file(aside);
  if (fd >= 0) lock_whole(fd);
  if (fd < 0 || ::rename(aside.c_str(), path_.c_str()) != 0) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
    if (error != EEXIST && error != ENOTEMPTY) return std::unexpected(error_text(error));
    // Something other than a copy of the app made the folder meanwhile (the
    // copies themselves wait for the lock held here): take its lock file.
    fd = open_lock_file(path_);
    if (fd < 0) return std::unexpected(error_text(errno));
    lock_whole(fd);
  }
  sync_folder(parent);
  lock_fd_ = fd;
  ::close(parent_fd_);
  parent_fd_ = -1;
  return {};
}

}  // namespace tarnwell
