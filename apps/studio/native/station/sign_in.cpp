#include "station/sign_in.h"

#include <chrono>

#include "book/work.h"
#include "json_reader.h"
#include "station/outgoing.h"
#include "station/stations.h"
#include "text.h"

namespace tarnwell {

namespace {

constexpr auto end_sign_in_limit = std::chrono::seconds(5);

// A request that ran out of time reached a station that did not finish its
// answer; any other failure found none to ask.
std::string no_answer(const net::Failure& failure) {
  return failure.timeout ? "The station did not answer." : "No station answered at that address.";
}

// A session request's answer as the sign-in commands read it.
struct SignInAnswer {
  int status = 0;
  bool sign_in_ended = false;  // a redirect to the sign-in page: a refusal
  std::string body;
};

// POSTs one of the three session requests. The bearer word is a placeholder
// the station expects on every request, not a credential.
Result<SignInAnswer> post_sign_in(App& app, std::string_view address, std::string path, const Json& body) {
  // The keys are in alphabetical order already; ordered_json keeps them so.
  auto request = outgoing(address, {.method = "POST",
                                    .path = std::move(path),
                                    .bearer = "sign-in",
                                    .content_type = "application/json",
                                    .body = body.dump(-1, ' ', false, Json::error_handler_t::replace),
                                    .time_limit = app.stations.sign_in_limit});
  if (!request) return std::unexpected(request.error());
  auto answer = app.stations.client().fetch(std::move(*request));
  if (!answer) return std::unexpected(no_answer(answer.error()));
  return SignInAnswer{answer->head.status, sign_in_ended(answer->head), lossy_utf8(answer->body)};
}

Result<Json> keep_sign_in(App& app, std::string_view address, const SignInAnswer& answer,
                          std::string_view refusal) {
  if (answer.sign_in_ended) return std::unexpected(std::string(refusal));
  if (answer.status != 201) return std::unexpected(refusal_text(answer.status, answer.body));
  // The whole answer is read before its token is kept, so that nothing of
  // an answer the program cannot use is kept.
  auto given = read_sign_in(answer.body);
  if (!given) return std::unexpected(given.error());
  auto info = save(app, address, given->token);
  if (!info) return std::unexpected(info.error());
  Json signed_in;
  signed_in["station"] = info_json(*info);
  signed_in["account"] = std::move(given->account);
  signed_in["expires_ms"] = given->expires_ms;
  return signed_in;
}

}  // namespace

Result<int> check_key(App& app, std::string_view address, std::string_view key) {
  auto key_test = outgoing(address,
                           {.path = "/api/v1/carts", .bearer = std::string(key), .time_limit = app.stations.sign_in_limit});
  if (!key_test) return std::unexpected(key_test.error());
  // Only the status matters: the body is never read.
  auto head = app.stations.client().head_of(std::move(*key_test));
  if (!head) return std::unexpected(no_answer(head.error()));
  if (sign_in_ended(*head)) return 401;
  return head->status;
}

Result<Json> sign_in_with_password(App& app, std::string_view address, std::string_view username,
                                   std::string_view password) {
  Json body;
  body["password"] = password;
  body["username"] = username;
  auto answer = post_sign_in(app, address, "/api/v1/sessions", body);
  if (!answer) return std::unexpected(answer.error());
  return keep_sign_in(app, address, *answer, "That username and password do not match an account here.");
}

Result<void> ask_for_code(App& app, std::string_view address, std::string_view username, std::string_view email) {
  Json body;
  body["email"] = email;
  body["username"] = username;
  auto answer = post_sign_in(app, address, "/api/v1/sessions/code", body);
  if (!answer) return std::unexpected(answer.error());
  if (answer->status == 202) return {};
  if (answer->sign_in_ended) return std::unexpected("The station refused that. Check the address and try again.");
  return std::unexpected(refusal_text(answer->status, answer->body));
}

Result<Json> finish_with_code(App& app, std::string_view address, std::string_view username, std::string_view email,
                              std::string_view code) {
  Json body;
  body["code"] = code;
  body["email"] = email;
  body["username"] = username;
  auto answer = post_sign_in(app, address, "/api/v1/sessions/code/finish", body);
  if (!answer) return std::unexpected(answer.error());
  return keep_sign_in(app, address, *answer, "That code does not match, or has run out. Ask for a new one.");
}

std::string refusal_text(int status, std::string_view body) {
  if (auto parsed = read_json(body); parsed && parsed->is_object()) {
    auto error = parsed->find("error");
    if (error != parsed->end() && error->is_string()) return error->get<std::string>();
  }
  if (status == 404 || status == 405) return "That station does not offer staff sign-in yet: use its station key.";
  return "The station answered " + std::to_string(status) + ".";
}

Result<Json> leave(App& app, std::string_view id, bool forget) {
  auto current = read_current_id(app);
  if (!current) return std::unexpected(current.error());
  if (*current && **current == id) app.stations.stop_all();
  auto left = with_shelf(app, [&](Shelf& shelf) { return forget ? shelf.remove(id) : shelf.sign_out(id); });
  if (!left) return std::unexpected(left.error());
  if (left->held && left->held->key.starts_with(sign_in_prefix)) {
    // The local sign-out is stored already; what the station says changes
    // nothing, and an address the rules no longer allow is not asked at all.
    auto end_sign_in = outgoing(left->held->station.url, {.method = "DELETE",
                                                          .path = "/api/v1/sessions/me",
                                                          .bearer = left->held->key,
                                                          .time_limit = end_sign_in_limit});
    if (end_sign_in) (void)app.stations.client().fetch(std::move(*end_sign_in), 64 << 10);
  }
  retitle(app.shell, left->book);
  return listed(left->book);
}

Result<void> leave_current(App& app, bool forget) {
  auto id = read_current_id(app);
  if (!id) return std::unexpected(id.error());
  if (!*id) return {};
  auto left = leave(app, **id, forget);
  if (!left) return std::unexpected(left.error());
  return {};
}

}  // namespace tarnwell
