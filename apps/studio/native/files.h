#pragma once
// The few file steps that the station book, its key files and the update
// memory are built from, with the system's own description of a failure.
//
// These folders are the user's, and anything may be found in them: a link
// to a file elsewhere, a FIFO, a folder, a file grown without end. Every
// file is therefore opened without following a link at its name and without
// waiting (a FIFO opened for reading waits for a writer for ever), read only
// when it is a regular file of a sane size, and created afresh, never
// written through whatever stands at its name.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

namespace tarnwell {

// The system's description of an error number ("Permission denied").
std::string error_text(int error);

// A file descriptor held alone, and closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  // Lets go of the descriptor without closing it.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// The largest file the program reads whole from its folders: far more than
// any book, key or memory a person keeps, and little enough to hold.
inline constexpr std::size_t file_size_limit = 1 << 20;

// The whole content of a regular file of at most file_size_limit bytes, or
// the description of why not. A link at the name is not followed.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// The same for a file named inside an open folder.
std::expected<std::string, std::string> read_file_in(int folder, const std::string& name);

// Opens a new file for writing with the mode, inside an open folder (or at a
// path, with AT_FDCWD): whatever stands at the name, a stale file of an
// earlier failure or a link planted there, is removed first, and the file
// is then created exclusively, so that nothing is written through it. The
// new descriptor, or the error number.
std::expected<Descriptor, int> create_fresh(int folder, const std::string& name, mode_t mode);

// Writes all of text, resuming after short writes and interruptions; the
// error number on failure.
std::expected<void, int> write_all(int fd, std::string_view text);

// Where replacing a file failed, and the error number.
struct ReplaceFailure {
  bool renaming = false;  // the new text was written whole, but could not take the name
  int error = 0;
};

// Replaces the file `name` inside an open folder with text as a whole, the
// owner's alone (mode 0600): the text goes to the file `temporary` first
// (see create_fresh), onto the disk, and then takes the name in one step,
// so that the name holds the old file or the new one, never a part. The
// temporary file is removed on failure.
std::expected<void, ReplaceFailure> replace_file(int folder, const std::string& name, const std::string& temporary,
                                                 std::string_view text);

// Opens a folder to work inside; the error number on failure.
std::expected<Descriptor, int> open_folder(const std::filesystem::path& path);

// Makes the creations, renames and removals inside a folder survive a crash
// of the machine. A failure only weakens that promise, so it is not reported.
void sync_folder(const std::filesystem::path& folder);

}  // namespace tarnwell
