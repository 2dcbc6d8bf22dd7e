// The basic URL parser: the WHATWG URL standard's state machine, run over
// UTF-8 bytes. Every decision in it is about ASCII characters, and every
// byte of a non-ASCII character is percent-encoded or handed on to the host
// parser, so bytes can stand in for code points throughout.

#include "url/detail.h"

namespace tarnwell::url {
namespace {

using detail::append_encoded;
using detail::EncodeSet;

// Marks the end of input. run() reads bytes as unsigned char, so no byte can equal it.
constexpr int kEof = -1;

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lowercase(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Only a is lowercased, so b must already be lowercase, as every literal passed here is.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowercase(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// "C:", "C|", "C:/x" or "C:#x", but not "C:x": the test for whether a
// relative file reference names a drive instead of a file beside the base.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Percent-encoded dots count as dots in either hex case, so "%2E" and "%2e" both act like ".".
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// Valid only when the path is a list. On an opaque path, std::get throws std::bad_variant_access.
std::vector<std::string>& segments(Url& url) { return std::get<std::vector<std::string>>(url.path); }

// Drops the last segment, except the drive of a file URL: "file:///C:/.."
// stays on C:.
void shorten_path(Url& url) {
  auto& path = segments(url);
  if (url.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
  // Popping an empty path does nothing, so ".." at the root stays at the root.
  if (!path.empty()) path.pop_back();
}

// Leading and trailing C0 controls and spaces go, and tabs and newlines go
// wherever they are, so that a URL pasted across lines still parses.
std::string_view clean_input(std::string_view input, std::string& storage) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  // With no tab or newline, the trimmed view is returned and storage stays unused.
  if (input.find_first_of("\t\n\r") == std::string_view::npos) return input;
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  // The returned view points into storage, so the caller must keep storage alive while using it.
  storage = std::move(cleaned);
  return storage;
}

// Holds all state of one parse: the current State, buffer_ for the token in progress, and pointer_
// into input_. run() feeds one byte per step. States re-feed a byte with back() or consume an
// extra one with ++pointer_. base_ must stay valid during the run, and run() moves url_ out, so
// each Parser is used once.
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  std::optional<Url> run() {
    for (;;) {
      const int c = pointer_ < size() ? static_cast<unsigned char>(input_[size_t(pointer_)]) : kEof;
      if (!step(c)) return std::nullopt;
      // The loop ends only when a step sees kEof and leaves pointer_ at the end. A state that
      // calls back() on kEof makes the loop deliver kEof again to the next state, so several
      // states can finish on one end of input.
      if (pointer_ >= size()) break;
      ++pointer_;
    }
    return std::move(url_);
  }

 private:
  std::ptrdiff_t size() const { return std::ssize(input_); }
  // Steps back so that the next state sees c again, after the increment
  // that follows every step.
  void back() { --pointer_; }
  // Peeks at the text after the current byte without moving.
  std::string_view remaining() const {
    return pointer_ + 1 < size() ? input_.substr(size_t(pointer_ + 1)) : std::string_view();
  }
  // Unlike remaining(), this includes the current byte.
  std::string_view from_pointer() const {
    return pointer_ < size() ? input_.substr(size_t(pointer_)) : std::string_view();
  }
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    // special_ is cached because many states test it on every byte. Every scheme change goes
    // through this setter so the cache stays in step.
    special_ = detail::is_special_scheme(url_.scheme);
  }
  // The characters that end the authority, host and port.
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  const std::vector<std::string>& base_segments() const {
    return std::get<std::vector<std::string>>(base_->path);
  }
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  bool step(int c);

  std::string_view input_;
  const Url* base_;
  Url url_;
  bool special_ = false;
  State state_ = State::SchemeStart;
  // Collects the scheme, userinfo, host, port or path segment in progress. Each state clears it
  // when it hands the token on.
  std::string buffer_;
  std::ptrdiff_t pointer_ = 0;
  // Both flags persist across every '@' of one authority. After the first ':' in the userinfo, all
  // later userinfo text goes to the password.
  bool at_sign_seen_ = false;
  // Set between '[' and ']', so a ':' inside brackets is not taken for the port separator.
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

// Returns false when the input is not a URL.
bool Parser::step(int c) {
  switch (state_) {
    case State::SchemeStart:
      if (is_alpha(c)) {
        buffer_ += lowercase(c);
        state_ = State::Scheme;
      } else {
        state_ = State::NoScheme;
        back();
      }
      return true;

    case State::Scheme:
      // Scheme characters are lowercased, so "HTTP:" yields "http".
      if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_ += lowercase(c);
      } else if (c == ':') {
        set_scheme(std::move(buffer_));
        buffer_.clear();
        if (url_.scheme == "file") {
          state_ = State::File;
        } else if (special_ && base_ && base_->scheme == url_.scheme) {
          state_ = State::SpecialRelativeOrAuthority;
        } else if (special_) {
          state_ = State::SpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
          state_ = State::PathOrAuthority;
          ++pointer_;
        } else {
          // A non-special scheme with no slash, as in "mailto:x", makes the path an opaque string.
          url_.path = std::string();
          state_ = State::OpaquePath;
        }
      } else {
        // Not a scheme after all ("a/b:c"): start over as a relative URL.
        buffer_.clear();
        state_ = State::NoScheme;
        // Set to -1 because run() increments before the next step, which restarts at byte 0. Input
        // with no ':' at all also reaches here, at kEof.
        pointer_ = -1;
      }
      return true;

    case State::NoScheme:
      // Without a base only absolute URLs parse. Against an opaque-path base, only a fragment
      // reference such as "#x" is allowed, and it keeps the base's path and query.
      if (!base_ || (base_->has_opaque_path() && c != '#')) return false;
      if (base_->has_opaque_path()) {
        set_scheme(base_->scheme);
        url_.path = base_->path;
        url_.query = base_->query;
        url_.fragment.emplace();
        state_ = State::Fragment;
      } else {
        state_ = base_->scheme == "file" ? State::File : State::Relative;
        back();
      }
      return true;

    case State::SpecialRelativeOrAuthority:
      // Both slashes are consumed here. Anything else, including a single '/', resolves against
      // the base.
      if (c == '/' && remaining().starts_with('/')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        ++pointer_;
      } else {
        state_ = State::Relative;
        back();
      }
      return true;

    case State::PathOrAuthority:
      if (c == '/') {
        state_ = State::Authority;
      } else {
        state_ = State::Path;
        back();
      }
      return true;

    case State::Relative:
      set_scheme(base_->scheme);
      if (c == '/' || (special_ && c == '\\')) {
        state_ = State::RelativeSlash;
        return true;
      }
      // The base's authority, path and query are the starting point. On kEof they are kept whole,
      // so an empty reference yields the base without its fragment.
      copy_base_authority();
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        url_.query.emplace();
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::Fragment;
      } else if (c != kEof) {
        url_.query.reset();
        // A relative path replaces the base's last segment: "c" against "/a/b" gives "/a/c".
        shorten_path(url_);
        state_ = State::Path;
        back();
      }
      return true;

    case State::RelativeSlash:
      if (special_ && (c == '/' || c == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
      } else if (c == '/') {
        state_ = State::Authority;
      } else {
        copy_base_authority();
        state_ = State::Path;
        back();
      }
      return true;

    case State::SpecialAuthoritySlashes:
      // Missing slashes are tolerated, so "http:example.com" still parses example.com as the host.
      state_ = State::SpecialAuthorityIgnoreSlashes;
      if (c == '/' && remaining().starts_with('/')) {
        ++pointer_;
      } else {
        back();
      }
      return true;

    case State::SpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        state_ = State::Authority;
        back();
      }
      return true;

    case State::Authority:
      if (c == '@') {
        // Only the last '@' ends the userinfo; earlier ones belong to it.
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (char b : buffer_) {
          if (b == ':' && !password_token_seen_) {
            password_token_seen_ = true;
            continue;
          }
          append_encoded(password_token_seen_ ? url_.password : url_.username, static_cast<unsigned char>(b),
                         EncodeSet::Userinfo);
        }
        buffer_.clear();
      } else if (ends_authority(c)) {
        if (at_sign_seen_ && buffer_.empty()) return false;
        // Rewinds to the start of the host text, which is all buffer_ holds since the last '@'.
        // With buffer_ "h" and pointer_ on the '/' of "u@h/", pointer_ moves back two and run()
        // steps onto 'h'.
        pointer_ -= std::ssize(buffer_) + 1;
        buffer_.clear();
        state_ = State::Host;
      } else {
        buffer_ += static_cast<char>(c);
      }
      return true;

    case State::Host:
      if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return false;
        auto host = detail::parse_host(buffer_, !special_);
        if (!host) return false;
        url_.host = std::move(*host);
        buffer_.clear();
        state_ = State::Port;
      } else if (ends_authority(c)) {
        back();
        if (special_ && buffer_.empty()) return false;
        auto host = detail::parse_host(buffer_, !special_);
        if (!host) return false;
        url_.host = std::move(*host);
        buffer_.clear();
        state_ = State::PathStart;
      } else {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        buffer_ += static_cast<char>(c);
      }
      return true;

    case State::Port:
      if (is_digit(c)) {
        buffer_ += static_cast<char>(c);
      } else if (ends_authority(c)) {
        if (!buffer_.empty()) {
          uint32_t port = 0;
          for (char digit : buffer_) {
            // Checked after each digit, so the value stays at most 655359 and cannot wrap.
            port = port * 10 + uint32_t(digit - '0');
            if (port > 65535) return false;
          }
          if (default_port(url_.scheme) == port) {
            url_.port.reset();
          } else {
            url_.port = static_cast<uint16_t>(port);
          }
          buffer_.clear();
        }
        state_ = State::PathStart;
        back();
      } else {
        return false;
      }
      return true;

    case State::File:
      set_scheme("file");
      // A file URL always gets a host, empty unless the input names one, so href() always writes
      // "//" for it.
      url_.host = url::Host{};
      if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
      } else if (base_ && base_->scheme == "file") {
        url_.host = base_->host;
        url_.path = base_->path;
        url_.query = base_->query;
        if (c == '?') {
          url_.query.emplace();
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment.emplace();
          state_ = State::Fragment;
        } else if (c != kEof) {
          url_.query.reset();
          // from_pointer() includes c, so a reference like "D:/x" replaces the whole base path
          // instead of only its last segment.
          if (starts_with_windows_drive_letter(from_pointer())) {
            segments(url_).clear();
          } else {
            shorten_path(url_);
          }
          state_ = State::Path;
          back();
        }
      } else {
        state_ = State::Path;
        back();
      }
      return true;

    case State::FileSlash:
      if (c == '/' || c == '\\') {
        state_ = State::FileHost;
      } else {
        if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          // "file:/x" against "file:///C:/y" stays on drive C:.
          if (!starts_with_windows_drive_letter(from_pointer()) && !base_segments().empty() &&
              is_normalized_windows_drive_letter(base_segments()[0])) {
            segments(url_).push_back(base_segments()[0]);
          }
        }
        state_ = State::Path;
        back();
      }
      return true;

    case State::FileHost:
      if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        back();
        // The next state sees the byte that ended the host. In the drive-letter branch buffer_ is
        // not cleared: the Path state pushes it as the first segment and turns '|' into ':'.
        if (is_windows_drive_letter(buffer_)) {
          // "file://C:/x": the drive is the first segment, not a host.
          state_ = State::Path;
        } else if (buffer_.empty()) {
          url_.host = url::Host{};
          state_ = State::PathStart;
        } else {
          auto host = detail::parse_host(buffer_, !special_);
          if (!host) return false;
          if (host->kind == HostKind::Domain && host->text == "localhost") host = url::Host{};
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::PathStart;
        }
      } else {
        buffer_ += static_cast<char>(c);
      }
      return true;

    case State::PathStart:
      if (special_) {
        state_ = State::Path;
        if (c != '/' && c != '\\') back();
      } else if (c == '?') {
        url_.query.emplace();
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::Fragment;
      } else if (c != kEof) {
        state_ = State::Path;
        if (c != '/') back();
      }
      return true;

    case State::Path:
      if (c == kEof || c == '/' || (special_ && c == '\\') || c == '?' || c == '#') {
        const bool slash = c == '/' || (special_ && c == '\\');
        auto& path = segments(url_);
        if (is_double_dot_segment(buffer_)) {
          shorten_path(url_);
          // A dot segment at the end leaves an empty segment so the trailing slash survives.
          // "/a/.." gives [""] and "/a/." gives ["a", ""], serialized as "/" and "/a/".
          if (!slash) path.emplace_back();
        } else if (is_single_dot_segment(buffer_)) {
          if (!slash) path.emplace_back();
        } else {
          // Applies only to the first segment of a file URL, where "C|" becomes "C:".
          if (url_.scheme == "file" && path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
          path.push_back(std::move(buffer_));
        }
        buffer_.clear();
        if (c == '?') {
          url_.query.emplace();
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment.emplace();
          state_ = State::Fragment;
        }
      } else {
        // Bytes are encoded as they arrive, so the dot tests see the encoded segment. '.' itself
        // is never encoded.
        append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
      }
      return true;

    case State::OpaquePath: {
      auto& path = std::get<std::string>(url_.path);
      if (c == '?') {
        url_.query.emplace();
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::Fragment;
      } else if (c == ' ') {
        // A space right before the query or fragment is encoded, so that
        // the path does not change when they are later removed.
        const std::string_view rest = remaining();
        path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
      } else if (c != kEof) {
        // In an opaque path only controls and non-ASCII bytes are encoded.
        append_encoded(path, static_cast<unsigned char>(c), EncodeSet::C0Control);
      }
      return true;
    }

    case State::Query:
      if (c == '#') {
        url_.fragment.emplace();
        state_ = State::Fragment;
      } else if (c != kEof) {
        // Special schemes also encode the single quote in the query.
        append_encoded(*url_.query, static_cast<unsigned char>(c),
                       special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
      }
      return true;

    case State::Fragment:
      // Everything after the first '#' is fragment, including any later '#', which the Fragment
      // set leaves unencoded.
      if (c != kEof) append_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
      return true;
  }
  return false;
}

}  // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
  std::string repaired;
  // Ill-formed UTF-8 is replaced before parsing, while valid input is used without a copy.
  if (!detail::is_valid_utf8(input)) {
    repaired = detail::repair_utf8(input);
    input = repaired;
  }
  std::string cleaned;
  // repaired and cleaned must both outlive the parser, since input may view into either.
  input = clean_input(input, cleaned);
  return Parser(input, base).run();
}

}  // namespace tarnwell::url
