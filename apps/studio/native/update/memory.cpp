/*
 * Reads and writes the update memory as a two-key JSON object. Reading turns anything it cannot
 * use into null, while saving reports each failure along with the path it concerns.
 */
#include "update/memory.h"

#include "command.h"
#include "files.h"
#include "json_reader.h"

namespace tarnwell {

namespace {

std::optional<std::string> text_or_null(const Json& object, std::string_view key) {
  auto found = object.find(key);
  // A present key with a value that is not text, such as 7, also reads as null.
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
  auto json = read_json(*text);
  // Text that is not JSON, or not an object, gives an empty Memory.
  if (!json || !json->is_object()) return {};
  return {text_or_null(*json, "previous"), text_or_null(*json, "skip")};
}

std::expected<void, std::string> save_memory(const std::filesystem::path& folder, const Memory& memory) {
  std::error_code error;
  // Making the folder first lets a save into a fresh data path succeed. A file standing in its way
  // gives "Not a directory".
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("cannot make " + folder.string() + ": " + error.message());

  Json json;
  json["previous"] = or_null(memory.previous);
  json["skip"] = or_null(memory.skip);

  auto temporary = folder / memory_temporary;
  auto target = folder / memory_file;
  auto opened = open_folder(folder);
  if (!opened) return std::unexpected("cannot write " + temporary.string() + ": " + error_text(opened.error()));
  // The new text goes through the temporary name in the opened folder. `renaming` tells whether
  // the write or the final rename failed, which picks the path named in the error.
  auto replaced = replace_file(opened->get(), std::string(memory_file), std::string(memory_temporary), json.dump());
  if (!replaced) {
    const auto& failure = replaced.error();
    return std::unexpected((failure.renaming ? "cannot replace " + target.string() : "cannot write " + temporary.string()) +
                           ": " + error_text(failure.error));
  }
  return {};
}

}  // namespace tarnwell
