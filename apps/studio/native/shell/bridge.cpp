/*
 * Turns a POST on the page's own scheme into one registry call. handle checks the method and the
 * command name, then reads the body. A raw command also gets its headers; any other command gets
 * its body parsed as JSON arguments. The call is given a channel resolver bound to the page's
 * PageLink before it goes to the registry. The reply may come from a worker, so answer moves it to
 * the main context, where the response is written and the request reference taken in handle is
 * released.
 */
#include "bridge.h"

#include <string>

#include "json_reader.h"
#include "shell/respond.h"

namespace tarnwell::shell {

namespace {

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  // The body is read in 16 KiB pieces until end of stream. A read error ends the body at what was
  // read so far.
  char piece[16384];
  for (;;) {
    gssize got = g_input_stream_read(stream, piece, sizeof piece, nullptr, nullptr);
    if (got <= 0) break;
    body.append(piece, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return body;
}

Headers read_headers(WebKitURISchemeRequest* request) {
  Headers headers;
  SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request);
  if (!soup) return headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup);
  const char* name;
  const char* value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    std::string lower(name);
    // Names are lowercased so lookups such as "content-type" match whatever case was sent. A
    // repeated header keeps its last value.
    for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
    headers[lower] = value;
  }
  return headers;
}

// Sends the answer from the main thread, whichever thread produced it.
void answer(WebKitURISchemeRequest* request, Answer result) {
  struct Reply {
    WebKitURISchemeRequest* request;
    Answer result;
  };
  auto* reply = new Reply{request, std::move(result)};
  // With a null context the default main context is used: the function runs at once if this thread
  // already owns it, and is otherwise queued. The destroy notify runs afterwards either way,
  // freeing the Reply and its request reference.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* reply = static_cast<Reply*>(data);
        if (reply->result) {
          // The replace handler substitutes invalid UTF-8 in strings instead of throwing.
          std::string text = reply->result->dump(-1, ' ', false, Json::error_handler_t::replace);
          respond(reply->request, 200, "application/json", g_bytes_new(text.data(), text.size()));
        } else {
          // Every failure answers 400 with the command's sentence.
          respond_text(reply->request, 400, reply->result.error());
        }
        return G_SOURCE_REMOVE;
      },
      reply,
      [](gpointer data) {
        auto* reply = static_cast<Reply*>(data);
        g_object_unref(reply->request);
        delete reply;
      });
}

}  // namespace

void Bridge::handle(WebKitURISchemeRequest* request, std::string_view command,
                    const std::shared_ptr<PageLink>& page) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST") {
    respond_text(request, 405, "commands are sent with POST");
    return;
  }
  const Command* found = registry_.find(command);
  if (!found) {
    respond_text(request, 404, "unknown command: " + std::string(command));
    return;
  }
  Request call;
  call.body = read_body(request);
  if (found->raw) {
    call.headers = read_headers(request);
    auto type = call.headers.find("content-type");
    // A type such as "application/json; charset=utf-8" also counts as JSON, because only the
    // prefix is compared.
    call.body_is_json = type != call.headers.end() && type->second.starts_with("application/json");
  } else {
    // An empty body means no arguments, that is {}.
    auto args = call.body.empty() ? Json::object() : read_json(call.body);
    // For non-raw commands the body is not kept once it has been parsed into args.
    call.body.clear();
    if (!args) {
      respond_text(request, 400, "the arguments are not JSON");
      return;
    }
    call.args = std::move(*args);
  }
  // The shared_ptr capture keeps the PageLink alive for as long as the request can still open
  // channels.
  call.channels = [page](std::string_view reference) -> std::expected<std::shared_ptr<Channel>, std::string> {
    auto number = channel_number(reference);
    if (!number) return std::unexpected("not a channel reference: " + std::string(reference));
    return page->open(*number);
  };
  // This reference is held until answer's destroy notify. Unknown names have already been answered
  // above, so call will reply exactly once.
  g_object_ref(request);
  registry_.call(command, std::move(call), app_, runtime_,
                 [request](Answer result) { answer(request, std::move(result)); });
}

}  // namespace tarnwell::shell
