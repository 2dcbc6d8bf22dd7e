#pragma once
// One way to a station: every request the native core sends to a station is
// built here, from the station's address, the path, the bearer credential
// and what else the caller sends, and every answer that says a sign-in has
// ended on the station is recognised here.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "net/client.h"

namespace tarnwell {

// Whether a method is a token of HTTP, as the request line needs it.
bool method_token(std::string_view method);

// Why a key or a sign-in token cannot be sent: it would not stay on its
// header line.
inline constexpr std::string_view unsendable_key = "The key has a character that cannot be sent.";

// What a request to a station carries besides the station's address.
struct ToStation {
  std::string method = "GET";
  std::string path;    // on the station, beginning with "/", with its query
  std::string bearer;  // the key, or the placeholder word of the session requests
  std::optional<std::string> content_type;
  std::string body;
  // A limit on the whole request; none lets a body stream for as long as the
  // station sends it.
  std::optional<std::chrono::milliseconds> time_limit;
};

// Where requests for a station address go: its origin as the WHATWG parser
// writes it ("http://127.0.0.1:9000" for "http://127.1:9000"). The address
// rules judge the host as the parser reads it, while the address keeps the
// user's text; an HTTP client that parsed that text itself could reach
// another host ("http://0x7f.1" is 127.0.0.1 to the parser), and text after
// the host that the parser reads as the empty path ("/.", "/%2e") must not
// reach the station's path. The parser's origin leaves no room for either.
// An address that does not pass the rules fails with the rule's sentence.
std::expected<std::string, std::string> origin_of(std::string_view address);

// The request to the station at an address: the origin followed by the path,
// the bearer credential, then the body's media type when there is one. An
// address that does not pass the address rules gives no request at all, only
// the rule's sentence: nothing is ever sent to the address text itself. Nor
// is a method that is not a token, or a path, bearer or media type with a
// control character in it, which could end its line and start a header, or
// a request, of the sender's choosing: each is refused with its sentence.
std::expected<net::Outgoing, std::string> outgoing(std::string_view address, ToStation request);

// An answer that sends the client to the station's sign-in page: a redirect
// (300 to 399) whose Location, made of visible ASCII and tabs, contains
// "/login". The station says so when the credential's sign-in has ended.
bool sign_in_ended(const net::Head& head);

}  // namespace tarnwell
