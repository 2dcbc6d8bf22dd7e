#include "update/memory.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "command.h"
#include "files.h"

namespace tarnwell {

namespace {

std::optional<std::string> text_or_null(const Json& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

Json or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Memory read_memory(const std::filesystem::path& folder) {
  auto text = read_file(folder / memory_file);
  if (!text) return {};
  Json json = Json::parse(*text, nullptr, false);
  if (!json.is_object()) return {};
  return {text_or_null(json, "previous"), text_or_null(json, "skip")};
}

std::expected<void, std::string> save_memory(const std::filesystem::path& folder, const Memory& memory) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("cannot make " + folder.string() + ": " + error.message());

  Json json;
  json["previous"] = or_null(memory.previous);
  json["skip"] = or_null(memory.skip);
  std::string text = json.dump();

  auto temporary = folder / memory_temporary;
  auto cannot_write = [&](int number) {
    return std::unexpected("cannot write " + temporary.string() + ": " + error_text(number));
  };
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return cannot_write(errno);
  auto written = write_all(fd, text);
  int number = written ? 0 : written.error();
  if (written && ::fsync(fd) != 0) number = errno;
  if (::close(fd) != 0 && number == 0) number = errno;
  if (number != 0) {
    ::unlink(temporary.c_str());
    return cannot_write(number);
  }
  auto target = folder / memory_file;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int failure = errno;
    ::unlink(temporary.c_str());
    return std::unexpected("cannot replace " + target.string() + ": " + error_text(failure));
  }
  sync_folder(folder);
  return {};
}

}  // namespace tarnwell
