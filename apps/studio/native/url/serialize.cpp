// Turning a parsed URL back into text: the whole URL, its origin, and the
// parts under the names a browser's URL object gives them.

#include "url/detail.h"

namespace tarnwell::url {

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::special() const { return detail::is_special_scheme(scheme); }

bool Url::has_opaque_path() const { return std::holds_alternative<std::string>(path); }

std::string Url::href() const {
  std::string out = protocol();
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ':' + password;
      out += '@';
    }
    out += host_text();
  } else if (!has_opaque_path()) {
    // Without "/." a path starting with an empty segment, as in
    // "web+demo:/.//not-a-host/", would read back as a host.
    const auto& segments = std::get<std::vector<std::string>>(path);
    if (segments.size() > 1 && segments[0].empty()) out += "/.";
  }
  out += pathname();
  if (query) out += '?' + *query;
  if (fragment) out += '#' + *fragment;
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    // A blob URL carries the origin of the URL inside it, as long as that
    // one is a web URL.
    const auto inner = parse(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp") {
    return scheme + "://" + host_text();
  }
  return "null";
}

std::string Url::protocol() const { return scheme + ':'; }

std::string Url::host_text() const {
  if (!host) return {};
  if (!port) return host->text;
  return host->text + ':' + std::to_string(*port);
}

std::string Url::hostname() const { return host ? host->text : std::string(); }

std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

std::string Url::pathname() const {
  if (has_opaque_path()) return std::get<std::string>(path);
  std::string out;
  for (const std::string& segment : std::get<std::vector<std::string>>(path)) {
    out += '/';
    out += segment;
  }
  return out;
}

// The '?' and '#' forms report an empty query or fragment as "", as a
// browser does; href() keeps the difference.
std::string Url::search() const { return query && !query->empty() ? '?' + *query : std::string(); }

std::string Url::hash() const { return fragment && !fragment->empty() ? '#' + *fragment : std::string(); }

}  // namespace tarnwell::url
