/*
 * Reads and replaces whole files in the user's folders through open descriptors, so every check
 * applies to the file actually opened rather than to whatever its name points to later. read_file
 * goes through read_file_in with AT_FDCWD. replace_file builds on create_fresh and write_all and
 * ends by syncing the folder it renamed in. Failures carry either the system's error text or the
 * bare error number, for the caller to put into words.
 */
#include "files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarnwell {

std::string error_text(int error) {
  return std::strerror(error);
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  return read_file_in(AT_FDCWD, path.string());
}

std::expected<std::string, std::string> read_file_in(int folder, const std::string& name) {
  // O_NONBLOCK keeps a FIFO at the name from holding up the open. Only a regular file gets past
  // the check below to be read.
  Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(error_text(errno));
  struct stat facts {};
  if (::fstat(file.get(), &facts) != 0) return std::unexpected(error_text(errno));
  if (!S_ISREG(facts.st_mode)) return std::unexpected("not a regular file");
  // With the 1 MiB limit, 1 << 20 shifted right by 20 is 1, so the sentence reads "larger than 1
  // MiB".
  const std::string too_large = "larger than " + std::to_string(file_size_limit >> 20) + " MiB";
  // The size from fstat refuses an oversized file before a single byte of it is read.
  if (static_cast<std::size_t>(facts.st_size) > file_size_limit) return std::unexpected(too_large);
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(error_text(errno));
    // A read of zero bytes is the end of the file, so an empty file gives empty text.
    if (got == 0) return text;
    // The file may grow while it is read.
    if (text.size() + static_cast<std::size_t>(got) > file_size_limit) return std::unexpected(too_large);
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::expected<Descriptor, int> create_fresh(int folder, const std::string& name, mode_t mode) {
  // ENOENT means nothing stood at the name, the usual case. Any other failure stops here, before a
  // file is created.
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return std::unexpected(errno);
  Descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (file.get() < 0) return std::unexpected(errno);
  return file;
}

std::expected<void, int> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::unexpected(errno);
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

std::expected<void, ReplaceFailure> replace_file(int folder, const std::string& name, const std::string& temporary,
                                                 std::string_view text) {
  auto created = create_fresh(folder, temporary, 0600);
  if (!created) return std::unexpected(ReplaceFailure{false, created.error()});
  Descriptor file = std::move(*created);
  // Every failure after the temporary file exists removes it again. An early return still closes
  // the descriptor through Descriptor's destructor.
  auto fail = [&](bool renaming, int error) -> std::expected<void, ReplaceFailure> {
    ::unlinkat(folder, temporary.c_str(), 0);
    return std::unexpected(ReplaceFailure{renaming, error});
  };
  // The umask may have narrowed the mode below what the owner needs.
  if (::fchmod(file.get(), 0600) != 0) return fail(false, errno);
  if (auto written = write_all(file.get(), text); !written) return fail(false, written.error());
  // On the disk before the rename, so that a crash of the machine leaves
  // the old file or the new one, never a half-written one under the name.
  if (::fsync(file.get()) != 0) return fail(false, errno);
  // release hands the descriptor to close so the destructor does not close it a second time. A
  // failing close, which can report a delayed write error, counts as failure.
  if (::close(file.release()) != 0) return fail(false, errno);
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return fail(true, errno);
  ::fsync(folder);
  return {};
}

std::expected<Descriptor, int> open_folder(const std::filesystem::path& path) {
  Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return std::unexpected(errno);
  return folder;
}

void sync_folder(const std::filesystem::path& folder) {
  // A folder that cannot be opened is skipped without a word.
  if (auto opened = open_folder(folder)) ::fsync(opened->get());
}

}  // namespace tarnwell
