/*
 * Finishes a request under the web view's private scheme: respond wraps the body in a memory
 * stream, sets status, media type and headers, including the content security policy and no-store
 * caching, then hands the answer over; respond_text turns text into a body first.
 */
#include "respond.h"

#include <string>

namespace tarnwell::shell {

void respond(WebKitURISchemeRequest* request, int status, std::string_view content_type, GBytes* body) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  // Copied because a string_view need not end in a null, which the C calls need.
  std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The media type alone does not reach the page's view of the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  // The caller's body reference is taken over here.
  g_bytes_unref(body);
}

void respond_text(WebKitURISchemeRequest* request, int status, std::string_view text) {
  // g_bytes_new copies the text, so the view may end after this call.
  respond(request, status, "text/plain; charset=utf-8", g_bytes_new(text.data(), text.size()));
}

}  // namespace tarnwell::shell
