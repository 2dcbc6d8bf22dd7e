#include "book/current.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tarnwell {

namespace {

// What a file's status says of its identity and its last change: a file
// written anew, renamed over, truncated, written in place or given other
// permissions no longer matches.
struct Stamp {
  dev_t device;
  ino_t inode;
  off_t size;
  std::pair<time_t, long> written;
  std::pair<time_t, long> changed;

  bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const struct stat& status) {
  return Stamp{status.st_dev,
               status.st_ino,
               status.st_size,
               {status.st_mtim.tv_sec, status.st_mtim.tv_nsec},
               {status.st_ctim.tv_sec, status.st_ctim.tv_nsec}};
}

std::optional<Stamp> stamp_of(const std::filesystem::path& file) {
  struct stat status;
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return stamp_of(status);
}

// A file as it was read, held open: while it is, no other file can be given
// its inode, so a file that has been replaced never passes for it.
class Source {
 public:
  static std::optional<Source> hold(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Source source(file, fd);
    struct stat status;
    if (::fstat(fd, &status) != 0) return std::nullopt;
    source.stamp_ = stamp_of(status);
    return source;
  }

  Source(Source&& other) noexcept
      : file_(std::move(other.file_)), fd_(std::exchange(other.fd_, -1)), stamp_(other.stamp_) {}
  Source& operator=(Source&&) = delete;
  ~Source() {
    if (fd_ >= 0) ::close(fd_);
  }

  const std::filesystem::path& file() const { return file_; }
  bool unchanged() const { return stamp_of(file_) == stamp_; }

 private:
  Source(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}

  std::filesystem::path file_;
  int fd_;
  Stamp stamp_{};
};

}  // namespace

struct CurrentStation::Kept {
  StationKey station;
  std::vector<Source> sources;
};

std::optional<StationKey> CurrentStation::find(const std::filesystem::path& book) const {
  std::shared_ptr<const Kept> kept;
  {
    std::lock_guard guard(lock_);
    kept = kept_;
  }
  if (!kept || kept->sources.front().file() != book) return std::nullopt;
  for (const auto& source : kept->sources) {
    if (!source.unchanged()) return std::nullopt;
  }
  return kept->station;
}

void CurrentStation::keep(const StationKey& station, const std::vector<std::filesystem::path>& sources) {
  auto kept = std::make_shared<Kept>(Kept{station, {}});
  for (const auto& file : sources) {
    auto source = Source::hold(file);
    if (!source) return drop();
    kept->sources.push_back(std::move(*source));
  }
  if (kept->sources.empty()) return drop();
  std::lock_guard guard(lock_);
  kept_ = std::move(kept);
}

void CurrentStation::drop() {
  std::lock_guard guard(lock_);
  kept_.reset();
}

}  // namespace tarnwell
