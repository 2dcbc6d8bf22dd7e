#include "calendar/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "calendar/path.h"
#include "text.h"

namespace tarnwell {

namespace {

constexpr std::string_view only_ics = "Only a calendar file is read: its name must end in .ics.";
constexpr std::string_view not_allowed = "This app is not allowed to read that file.";
constexpr std::string_view not_read = "That file could not be read.";
constexpr std::string_view too_large =
    "That file is larger than 1 MB. Export a shorter range of dates, or one calendar at a time.";

// Closes the descriptor on every way out of the function that opened it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, for a caller that must know whether closing failed.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string describe(int error) { return std::generic_category().message(error); }

bool permission_error(int error) { return error == EACCES || error == EPERM; }

// Writes every byte and flushes them to the disk; answers the error number of
// the first failure, or 0.
int write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// Makes the new name itself durable, not only the file's bytes. Some file
// systems refuse to flush a folder; the file is already safe then, so that
// refusal is not a failure of the save.
void flush_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Json to_json(const CalendarFile& file) {
  Json json = Json::object();
  json["name"] = file.name;
  json["text"] = file.text;
  return json;
}

bool is_calendar(std::string_view text) {
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  constexpr std::string_view begin = "BEGIN:VCALENDAR";
  while (text.starts_with(bom)) text.remove_prefix(bom.size());
  // Trimming the end as well cannot change the answer: white space taken
  // from the end never reaches into the letters of the first line.
  text = trim_white_space(text);
  if (text.size() < begin.size()) return false;
  return std::equal(begin.begin(), begin.end(), text.begin(), [](char expected, char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c == expected;
  });
}

std::expected<std::string, std::string> read_at(const std::filesystem::path& path) {
  // The command runs on the window's thread. Opening without waiting lets a
  // pipe or device named .ics open at once instead of waiting for a writer,
  // and the type is checked on the open file before anything is read. The
  // path is already resolved, so a link put in its place meanwhile is refused.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(std::string(permission_error(errno) ? not_allowed : not_read));

  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(std::string(not_read));
  if (S_ISDIR(info.st_mode)) return std::unexpected("That is a folder, not a file.");
  if (!S_ISREG(info.st_mode)) return std::unexpected("That is not a file that can be read.");
  if (static_cast<std::uintmax_t>(info.st_size) > calendar_read_limit) {
    return std::unexpected(std::string(too_large));
  }
  // A regular file is read the ordinary way, waiting for the disk as needed.
  int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(std::string(not_read));
  }

  // One byte past the limit shows a file that grew after it was measured.
  std::string text(calendar_read_limit + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t count = ::read(file.get(), text.data() + got, text.size() - got);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(not_read));
    }
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  if (got > calendar_read_limit) return std::unexpected(std::string(too_large));
  if (got == 0) return std::unexpected("That file is empty.");
  text.resize(got);

  if (!valid_utf8(text)) {
    return std::unexpected("That file is not text in UTF-8, so it is not a calendar file we can read.");
  }
  if (!is_calendar(text)) {
    return std::unexpected("That is not a calendar file: it does not begin with BEGIN:VCALENDAR.");
  }
  return text;
}

std::expected<std::filesystem::path, std::string> save_in(const std::filesystem::path& folder,
                                                          std::string_view name,
                                                          std::string_view text) {
  constexpr std::string_view suffix = ".ics";
  if (!name.ends_with(suffix)) return std::unexpected("a calendar file's name ends in .ics");
  std::string_view stem = name.substr(0, name.size() - suffix.size());
  auto allowed = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
  // A bare ".ics" would be a hidden file that calendar_read then refuses to
  // read, so the stem must have at least one character.
  if (name.size() > 104 || stem.empty() || stem.front() == '-' || !std::ranges::all_of(stem, allowed)) {
    return std::unexpected("a calendar file is named for the schedule or a show's path");
  }
  if (text.size() > calendar_save_limit) return std::unexpected("that is too large to be a calendar file");
  if (!is_calendar(text)) return std::unexpected("that is not a calendar file");

  // The folder is made only once the name and text are known to be good, so
  // that a refused save leaves nothing behind, not even an empty folder.
  std::string folder_text = lossy_utf8(folder.string());
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return std::unexpected(folder_text + " could not be made: " + made.message());

  constexpr int most = 99;
  for (int n = 1; n <= most; ++n) {
    std::string file_name =
        n == 1 ? std::string(name) : std::string(stem) + " (" + std::to_string(n) + ").ics";
    std::filesystem::path path = folder / file_name;
    // Each name is created new, so that an existing file or a link in the way
    // is passed by and never opened.
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected("the file could not be written in " + folder_text + ": " + describe(errno));
    }
    Descriptor file(fd);
    int error = write_whole(file.get(), text);
    if (error == 0 && file.close() != 0) error = errno;
    if (error != 0) {
      // The file was made by this call, so removing it leaves things as they were.
      ::unlink(path.c_str());
      return std::unexpected("the file could not be written: " + describe(error));
    }
    flush_folder(folder);
    return path;
  }
  return std::unexpected("there are already " + std::to_string(most) + " files named " + std::string(name) +
                         " in " + folder_text);
}

Answer calendar_read(std::string_view given) {
  // A missing home folder matters only to a path that begins with ~.
  auto home = home_folder();
  std::optional<std::string> home_path;
  if (home) home_path = home->string();

  auto path = expand_path(given, home_path);
  if (!path) return std::unexpected(path.error());
  if (!is_ics(*path)) return std::unexpected(std::string(only_ics));

  errno = 0;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path->c_str(), nullptr), &std::free);
  if (!resolved) {
    if (errno == ENOENT) return std::unexpected("No file is at that path.");
    return std::unexpected(std::string(permission_error(errno) ? not_allowed : not_read));
  }
  std::string canonical = resolved.get();
  // A link named .ics may point at any file; what it points at must be a
  // calendar file by name too.
  if (!is_ics(canonical)) return std::unexpected(std::string(only_ics));

  CalendarFile file{lossy_utf8(last_component(*path)), {}};
  auto text = read_at(canonical);
  if (!text) return std::unexpected(text.error());
  file.text = std::move(*text);
  return to_json(file);
}

Answer calendar_save(std::string_view name, std::string_view text) {
  auto folder = downloads_folder();
  if (!folder) return std::unexpected("no Downloads folder was found: " + folder.error());
  auto written = save_in(*folder, name, text);
  if (!written) return std::unexpected(written.error());
  return lossy_utf8(written->string());
}

}  // namespace tarnwell
