#pragma once
// The interface's files, stored compressed inside the program and served
// from memory.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>

namespace tarnwell::shell {

struct Asset {
  GBytes* bytes;  // owned by the caller
  std::string_view content_type;
};

class Assets {
 public:
  // Checks that the resource carries the page; the sentence says what is wrong.
  static std::expected<Assets, std::string> build(GResource* resource);

  // The file at an absolute path of the page's origin ("/" is the page).
  std::optional<Asset> lookup(std::string_view path) const;

 private:
  explicit Assets(GResource* resource) : resource_(resource) {}
  GResource* resource_;
};

// The media type the file's name calls for.
std::string_view content_type_of(std::string_view path);

}  // namespace tarnwell::shell
