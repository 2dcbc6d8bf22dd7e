#include "calendar/path.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#include "text.h"

namespace tarnwell {

namespace {

// The length in bytes of the valid UTF-8 character at text[at], or 0 when the
// byte there does not begin one.
std::size_t char_length(std::string_view text, std::size_t at) {
  for (std::size_t length = 1; length <= 4 && at + length <= text.size(); ++length) {
    if (valid_utf8(text.substr(at, length))) return length;
  }
  return 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes each "%" followed by two hexadecimal digits into that byte. Any
// other "%" is kept, because paths may contain it literally.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size()) {
      int high = hex_value(text[at + 1]);
      int low = hex_value(text[at + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        at += 2;
        continue;
      }
    }
    bytes += text[at];
  }
  return bytes;
}

// The path inside a file address (the text after file:///, or after
// file://localhost/), or nothing when the text is not such an address.
std::optional<std::string> file_address_path(std::string_view text) {
  std::string_view rest;
  if (text.starts_with("file://localhost/")) {
    rest = text.substr(17);
  } else if (text.starts_with("file:///")) {
    rest = text.substr(8);
  } else {
    return std::nullopt;
  }
  std::string path = percent_decode(rest);
  // Bytes that are not text cannot have come from a real path the desktop
  // encoded, so the address is taken as written.
  if (!valid_utf8(path)) path = rest;
  // A drive letter ("C:/...") is left as it is, to be refused as not whole.
  std::size_t second = char_length(path, 0);
  bool drive = path.size() > second && second > 0 && path[second] == ':';
  if (!drive) path.insert(0, "/");
  return path;
}

std::optional<std::string> read_small_file(const std::filesystem::path& file) {
  // Only a plain file is read, so that a pipe in its place cannot stall the
  // window, and only its first part, which is far longer than any real one.
  constexpr std::size_t limit = 64 * 1024;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string contents(limit, '\0');
  in.read(contents.data(), static_cast<std::streamsize>(limit));
  contents.resize(static_cast<std::size_t>(in.gcount()));
  return contents;
}

}  // namespace

std::expected<std::filesystem::path, std::string> home_folder() {
  if (const char* value = std::getenv("HOME"); value && *value) return value;
  errno = 0;
  const passwd* entry = getpwuid(getuid());
  if (entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
  // No entry for the user is not an error of the call, but it still means
  // there is no such folder.
  int error = errno != 0 ? errno : ENOENT;
  return std::unexpected(std::generic_category().message(error));
}

std::optional<std::string> user_dirs_download(std::string_view contents,
                                              std::optional<std::string_view> home) {
  constexpr std::string_view key = "XDG_DOWNLOAD_DIR";
  std::optional<std::string> found;
  while (!contents.empty()) {
    std::size_t end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    contents = end == std::string_view::npos ? std::string_view() : contents.substr(end + 1);

    auto skip_blanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    skip_blanks();
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);

    // The file is written as shell assignments: a backslash keeps the next
    // character as it is, and the value ends at the first other quote.
    std::string value;
    bool closed = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
      if (line[at] == '\\' && at + 1 < line.size()) {
        value += line[++at];
      } else if (line[at] == '"') {
        closed = true;
        break;
      } else {
        value += line[at];
      }
    }
    if (!closed) continue;

    // Like a shell, a later assignment replaces an earlier one.
    found.reset();
    if (value.starts_with("$HOME")) {
      std::string_view rest = std::string_view(value).substr(5);
      if (!home || rest.empty() || rest == "/" || !rest.starts_with('/')) continue;
      found = std::string(*home) + std::string(rest);
    } else if (value.starts_with('/')) {
      found = value;
    }
  }
  return found;
}

std::expected<std::filesystem::path, std::string> downloads_folder() {
  auto home = home_folder();
  std::optional<std::string> home_path;
  if (home) home_path = home->string();

  std::filesystem::path config;
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && value[0] == '/') {
    config = value;
  } else if (home) {
    config = *home / ".config";
  }
  if (!config.empty()) {
    if (auto contents = read_small_file(config / "user-dirs.dirs")) {
      if (auto named = user_dirs_download(*contents, home_path)) return std::filesystem::path(*named);
    }
  }
  if (home) return *home;
  return std::unexpected(home.error());
}

std::expected<std::string, std::string> expand_path(std::string_view given,
                                                    std::optional<std::string_view> home) {
  std::string_view text = trim_white_space(given);
  // The interface's own line after a save, pasted back in.
  if (text.starts_with("Saved as ")) text = trim_white_space(text.substr(9));
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    text = trim_white_space(text.substr(1, text.size() - 2));
  }
  if (text.empty()) return std::unexpected("Paste the path of a calendar file (.ics).");
  if (text.find('\0') != std::string_view::npos) return std::unexpected("That is not a path.");

  std::string path;
  if (auto address = file_address_path(text)) {
    // %00 decodes to a NUL, which would cut the path short when it reaches
    // the system, so the decoded path is checked again.
    if (address->find('\0') != std::string::npos) return std::unexpected("That is not a path.");
    path = std::move(*address);
  } else if (text == "~" || text.starts_with("~/") || text.starts_with("~\\")) {
    if (!home) return std::unexpected("This computer names no home folder: give the whole path.");
    path = *home;
    if (text.size() > 1) {
      // Joined as text, so that "~//etc" stays inside the home folder
      // rather than replacing it as a path join would.
      if (!path.ends_with('/')) path += '/';
      path += text.substr(2);
    }
  } else {
    path = text;
  }
  if (!path.starts_with('/')) {
    return std::unexpected("Give the whole path of the file, from the top folder or from ~.");
  }
  return path;
}

std::string_view last_component(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_ics(std::string_view path) {
  std::string_view name = last_component(path);
  if (name.empty() || name == "." || name == "..") return false;
  // A leading dot marks a hidden file, not an extension, so ".ics" has none.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  if (extension.size() != 3) return false;
  constexpr std::string_view ics = "ics";
  for (std::size_t i = 0; i < ics.size(); ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ics[i]) return false;
  }
  return true;
}


}  // namespace tarnwell
