#pragma once
// Answers to the web view's requests under the private scheme.

#include <string_view>

#include <webkit2/webkit2.h>

namespace tarnwell::shell {

// The window's content security policy, sent as a header of every answer.
// The bridge rides on the page's own origin, which 'self' already covers;
// the origin is named as well so the policy says where commands go.
inline constexpr const char* content_security_policy =
    "default-src 'self'; connect-src 'self' ipc: tarnwell://studio.invalid http: https: ws: wss:; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:";

// Finishes the request with a status, media type and body (taken over).
void respond(WebKitURISchemeRequest* request, int status, std::string_view content_type, GBytes* body);

// Finishes the request with a status and a sentence of plain text.
void respond_text(WebKitURISchemeRequest* request, int status, std::string_view text);

}  // namespace tarnwell::shell
