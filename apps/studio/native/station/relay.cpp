/*
 * Relays one page request to the window's current station and streams the answer back over a
 * channel. relay checks the request against the current station, the method, the path rules and
 * the channel, builds the outgoing request, starts a transfer and blocks until the station's head
 * or a failure arrives. The listener callbacks run on the network side and share a Relayed record:
 * head registers the transfer under a fresh id, body forwards pieces until the channel refuses,
 * hold pauses reading while the page is behind, and done sends the end or error message and
 * finishes the id.
 */
#include "station/relay.h"

#include <array>
#include <future>
#include <mutex>
#include <utility>

#include "book/work.h"
#include "station/outgoing.h"
#include "station/relay_rules.h"
#include "station/stations.h"
#include "text.h"

namespace tarnwell {

namespace {

constexpr std::string_view login_ended_body = R"({"error":"Your sign-in has ended. Sign in again."})";
constexpr std::string_view end_message = R"({"end":true})";

// content_type is JSON null when the station sent no Content-Type header.
Json head_json(std::uint32_t id, int status, std::string_view text, std::optional<std::string> type) {
  Json head;
  head["id"] = id;
  head["status"] = status;
  head["status_text"] = text;
  head["content_type"] = type ? Json(*type) : Json(nullptr);
  return head;
}

std::string failure_sentence(const net::Failure& failure) {
  // A timeout gets a fixed sentence; any other failure passes the network layer's own text on.
  return failure.timeout ? "The station did not answer." : failure.text;
}

// What one relayed request shares between the command, which waits for the
// head, and the network thread, which streams the body.
struct Relayed {
  App& app;
  std::shared_ptr<Channel> channel;
  // Fulfilled by head, or by done when no head came; relay waits on it.
  std::promise<Answer> head;
  // Lets the callbacks wait for the transfer that start returns; weak so the record holds no
  // ownership of it.
  std::shared_future<std::weak_ptr<net::Transfer>> transfer;
  bool head_given = false;
  bool discard = false;  // the station's answer was replaced by the sign-in-ended one
  std::uint32_t id = 0;
  // Given to requests.finish with the id, to name this transfer.
  const net::Transfer* self = nullptr;
  std::function<void()> caught_up;  // resumes the held transfer
};

// A relay header's value exactly as the page sent it, if it sent one.
std::optional<std::string> sent(const Headers& headers, std::string_view name) {
  auto found = headers.find(std::string(name));
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<std::string> header(const Headers& headers, std::string_view name) {
  auto value = sent(headers, name);
  // Unlike sent, a value with anything but visible ASCII counts as absent.
  if (!value || !visible_ascii(*value)) return std::nullopt;
  return value;
}

std::string_view status_text(int status) {
  // Searched in full on each call, so the entries need no order; a status not listed gives an
  // empty phrase.
  static constexpr std::array<std::pair<int, std::string_view>, 62> phrases{{
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
      {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
      {208, "Already Reported"}, {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
      {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
      {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"},
      {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
      {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
      {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
      {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
      {510, "Not Extended"}, {511, "Network Authentication Required"}, {425, "Too Early"},
  }};
  for (const auto& [code, phrase] : phrases) {
    if (code == status) return phrase;
  }
  return "";
}

Answer relay(Request& request, App& app) {
  auto station = read_current_and_key(app);
  if (!station) return std::unexpected(station.error());

  auto named = header(request.headers, "x-station-id");
  if (!named) return std::unexpected("The request names no station.");
  // A page still addressing a station the window has left is refused rather than sent to the new
  // one.
  if (*named != station->station.id) return std::unexpected("This window has moved to another station.");

  // The method and the media type are judged as the page sent them, so that
  // one that would end its line is refused rather than read as absent.
  std::string method = sent(request.headers, "x-station-method").value_or("GET");
  for (char& c : method) {
    // Only ASCII lower-case letters are raised, so "post" goes out as POST; every other byte is
    // left for method_token to judge.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!method_token(method)) return std::unexpected("not a method: " + method);

  // A path with a byte beyond visible ASCII reads as absent here and is judged as the empty
  // string.
  std::string path = header(request.headers, "x-station-path").value_or("");
  if (!clean_path(path)) return std::unexpected("not a station path: " + path);

  auto reference = header(request.headers, "x-station-channel");
  if (!reference) return std::unexpected("no channel for the answer");
  auto channel = request.channels(*reference);
  if (!channel) return std::unexpected(channel.error());

  auto body = request_bytes(request.body, request.body_is_json);
  if (!body) return std::unexpected(body.error());

  // The media type is passed as the page sent it, so outgoing refuses one with a control character
  // instead of dropping it.
  auto to_station = outgoing(station->station.url, {.method = std::move(method),
                                                     .path = std::move(path),
                                                     .bearer = station->key,
                                                     .content_type = sent(request.headers, "x-station-content-type"),
                                                     .body = std::move(*body)});
  if (!to_station) return std::unexpected(to_station.error());

  // Shared by the listener callbacks, which keep it alive after relay returns, since the body may
  // stream long after the head.
  auto relayed = std::make_shared<Relayed>(Relayed{app, std::move(*channel)});
  std::promise<std::weak_ptr<net::Transfer>> started;
  // The head callback can run before start returns; this shared future lets it wait for the
  // transfer once relay has it.
  relayed->transfer = started.get_future().share();
  auto head = relayed->head.get_future();
  Requests& requests = app.stations.requests();

  net::Listener listener;
  listener.head = [relayed, &requests](const net::Head& answer) {
    relayed->head_given = true;
    // The id is taken only when a head arrives, so a request that fails before its head never
    // holds one.
    relayed->id = requests.next_id();
    // The station's redirect never reaches the page: it gets a 401 whose whole body is the
    // sign-in-ended error, then the end message, and discard makes body and done drop whatever
    // else comes.
    if (sign_in_ended(answer)) {
      relayed->discard = true;
      relayed->channel->send_bytes(login_ended_body);
      relayed->channel->send_json(end_message);
      relayed->head.set_value(head_json(relayed->id, 401, "Unauthorized", "application/json"));
      return;
    }
    // Blocks until relay has handed over the transfer returned by start.
    auto transfer = relayed->transfer.get().lock();
    relayed->self = transfer.get();
    // The channel is stopped before a stop answers, so that nothing more of
    // the request reaches the page after the answer, even what is queued.
    requests.add(relayed->id, std::move(transfer), relayed->channel);
    relayed->head.set_value(head_json(relayed->id, answer.status, status_text(answer.status),
                                      answer.header("content-type")));
  };
  listener.body = [relayed, &requests](std::string_view piece) {
    if (relayed->discard) return false;
    // True means the page took the piece and reading goes on.
    if (relayed->channel->send_bytes(piece)) return true;
    // The request was stopped, or the page that owns the channel is gone:
    // stop reading, send nothing more.
    requests.finish(relayed->id, relayed->self);
    return false;
  };
  // A page that falls behind holds the station's body in the connection
  // rather than in this process, until it has caught up.
  relayed->caught_up = [&client = app.stations.client(), transfer = relayed->transfer] {
    if (auto held = transfer.get().lock()) client.resume(held);
  };
  // The channel decides whether the page is behind and is handed caught_up to call once it has
  // caught up.
  listener.hold = [relayed] { return relayed->channel->behind(relayed->caught_up); };
  listener.done = [relayed, &requests](std::optional<net::Failure> failure) {
    // With no head, relay's wait ends with the failure sentence instead of a head.
    if (!relayed->head_given) {
      relayed->head.set_value(std::unexpected(failure ? failure_sentence(*failure) : "The station did not answer."));
      return;
    }
    // The replacement body and the end message were already sent from head.
    if (relayed->discard) return;
    if (failure) {
      // The error is dumped with invalid UTF-8 replaced, so failure text that is not valid UTF-8
      // does not make dump throw.
      relayed->channel->send_json(Json{{"error", failure->text}}.dump(-1, ' ', false, Json::error_handler_t::replace));
    } else {
      relayed->channel->send_json(end_message);
    }
    // Either way the id and the transfer are released from requests.
    requests.finish(relayed->id, relayed->self);
  };

  auto transfer = app.stations.client().start(std::move(*to_station), std::move(listener));
  // Handing the transfer over lets a head callback waiting at transfer.get() go on.
  started.set_value(transfer);
  // Blocks this asynchronous command until head or done fulfils the head promise.
  return head.get();
}

}  // namespace tarnwell
