/*
 * Serves the interface's files from a GResource under a fixed root. build checks that the page's
 * index.html is present before an Assets can exist. lookup maps a page path to a resource path,
 * refuses paths that climb with "..", and returns the bytes together with a media type chosen by
 * the file's ending.
 */
#include "assets.h"

#include <array>
#include <utility>

namespace tarnwell::shell {

namespace {

constexpr std::string_view root = "/org/tarnwell/studio/ui";

std::string resource_path(std::string_view path) {
  // "/" and "" both name the page. For example, "/app.js" becomes the root followed by "/app.js".
  if (path == "/" || path.empty()) path = "/index.html";
  return std::string(root) + std::string(path);
}

}  // namespace

std::string_view content_type_of(std::string_view path) {
  // Endings are tried in order and the first match wins; no listed ending is a suffix of another,
  // so the order does not change results.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".webp", "image/webp"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  }};
  for (const auto& [ending, type] : types) {
    if (path.ends_with(ending)) return type;
  }
  return "application/octet-stream";
}

std::expected<Assets, std::string> Assets::build(GResource* resource) {
  if (!resource) return std::unexpected("the interface's files are missing from the program");
  GError* error = nullptr;
  gsize size = 0;
  if (!g_resource_get_info(resource, resource_path("/").c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &size,
                           nullptr, &error)) {
    // Falls back to "no page" when the lookup gave no error.
    std::string why = error ? error->message : "no page";
    g_clear_error(&error);
    return std::unexpected("the interface's page is missing from the program: " + why);
  }
  return Assets(resource);
}

std::optional<Asset> Assets::lookup(std::string_view path) const {
  // Paths that climb out of the interface's folder name nothing.
  if (path.find("/../") != std::string_view::npos || path.ends_with("/..")) return std::nullopt;
  GBytes* bytes = g_resource_lookup_data(resource_, resource_path(path).c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return std::nullopt;
  // For "/" the type is taken from "/index.html", so the page is served as HTML. The caller owns
  // the returned bytes and must unref them.
  return Asset{bytes, content_type_of(path == "/" ? "/index.html" : path)};
}

}  // namespace tarnwell::shell
