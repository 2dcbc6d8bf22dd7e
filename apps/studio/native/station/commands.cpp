/*
 * Registers the station commands, each with its argument names and types, whether it runs on the
 * main thread or asynchronously, and its handler. Handlers that take an address first pass it
 * through clean_url and go on only with the cleaned text, then call the sign-in or stations code
 * and turn its Result into an Answer. station_fetch goes to relay, and station_stop stops a
 * relayed request by the number relay answered with.
 */
#include "station/commands.h"

#include <string>
#include <string_view>

#include "station/address.h"
#include "station/relay.h"
#include "station/sign_in.h"
#include "station/stations.h"
#include "text.h"

namespace tarnwell {

namespace {

std::string_view arg(const Request& request, const char* name) {
  // Reads a string argument by reference; it relies on the argument being a string, as each
  // registration below declares it, since get_ref throws otherwise.
  return request.args[name].get_ref<const std::string&>();
}

// The typed fields are used without the white space around them; only the
// password is taken exactly as given.
std::string_view trimmed(const Request& request, const char* name) {
  return trim_white_space(arg(request, name));
}

// Turns a Result holding Json into the command's Answer, passing the error sentence on unchanged.
Answer answered(const Result<Json>& result) {
  if (!result) return std::unexpected(result.error());
  return *result;
}

Answer null_answer(const Result<void>& result) {
  if (!result) return std::unexpected(result.error());
  // Success with nothing to return answers JSON null.
  return nullptr;
}

// The commands that take a station's address check it with the address
// rules first, and go on with the cleaned address.
template <class Then>
Answer at_address(const Request& request, Then then) {
  // The url argument is not trimmed here because clean_url does its own trimming.
  auto address = clean_url(arg(request, "url"));
  if (!address) return std::unexpected(address.error());
  return then(*address);
}

Answer station_check(Request& request, App& app) {
  return at_address(request, [&](const std::string& address) -> Answer {
    // check_key's value is the answer as it stands; only its failure is turned into the error.
    auto status = check_key(app, address, trimmed(request, "key"));
    if (!status) return std::unexpected(status.error());
    return *status;
  });
}

Answer station_sign_in(Request& request, App& app) {
  return at_address(request, [&](const std::string& address) {
    return answered(sign_in_with_password(app, address, trimmed(request, "username"), arg(request, "password")));
  });
}

Answer station_code_ask(Request& request, App& app) {
  return at_address(request, [&](const std::string& address) {
    return null_answer(ask_for_code(app, address, trimmed(request, "username"), trimmed(request, "email")));
  });
}

Answer station_code_finish(Request& request, App& app) {
  return at_address(request, [&](const std::string& address) {
    return answered(finish_with_code(app, address, trimmed(request, "username"), trimmed(request, "email"),
                                     trimmed(request, "code")));
  });
}

}  // namespace

void add_station_commands(Registry& registry) {
  auto s = Arg::String;
  // No named arguments: relay takes the station, method, path and channel from the request's
  // headers and its body.
  registry.add({"station_fetch", {}, Runs::Async, relay, true});
  // Runs on the main thread and answers null at once; the id is the one relay put in the head it
  // answered with.
  registry.add({"station_stop", {{"id", Arg::U32}}, Runs::Main, [](Request& request, App& app) -> Answer {
                  app.stations.requests().stop(request.args["id"].get<std::uint32_t>());
                  return nullptr;
                }});
  registry.add({"station_check", {{"url", s}, {"key", s}}, Runs::Async, station_check});
  registry.add({"station_sign_in", {{"url", s}, {"username", s}, {"password", s}}, Runs::Async, station_sign_in});
  registry.add({"station_code_ask", {{"url", s}, {"username", s}, {"email", s}}, Runs::Async, station_code_ask});
  registry.add({"station_code_finish", {{"url", s}, {"username", s}, {"email", s}, {"code", s}}, Runs::Async,
                station_code_finish});
  // The bool given to leave_current and leave separates signing out (false) from forgetting or
  // removing (true); the station_ pair acts on the window's current station, the stations_ pair on
  // the station named by id.
  registry.add({"station_sign_out", {}, Runs::Async,
                [](Request&, App& app) { return null_answer(leave_current(app, false)); }});
  registry.add({"station_forget", {}, Runs::Async,
                [](Request&, App& app) { return null_answer(leave_current(app, true)); }});
  registry.add({"stations_sign_out", {{"id", s}}, Runs::Async,
                [](Request& request, App& app) { return answered(leave(app, arg(request, "id"), false)); }});
  registry.add({"stations_remove", {{"id", s}}, Runs::Async,
                [](Request& request, App& app) { return answered(leave(app, arg(request, "id"), true)); }});
}

}  // namespace tarnwell
