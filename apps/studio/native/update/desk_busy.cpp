/*
 * Asks the current station for its studio view and counts strips that are on air and not muted,
 * turning the count into the sentence that holds back an update or a rollback. Every failure on
 * the way, no station, no request, no answer or an unexpected view, yields nothing, which callers
 * treat as not busy.
 */
#include "update/desk_busy.h"

#include <chrono>

#include "book/work.h"
#include "command.h"
#include "json_reader.h"
#include "station/outgoing.h"
#include "station/stations.h"

namespace tarnwell {

namespace {

// Bounds how long one check can hold up an install or a rollback.
constexpr auto desk_busy_limit = std::chrono::seconds(5);

}  // namespace

std::optional<std::string> strips_open(std::string_view studio_view) {
  auto read = read_json(studio_view);
  if (!read || !read->is_object()) return std::nullopt;
  const Json& view = *read;
  auto desk = view.find("desk");
  auto sources = view.find("sources");
  if (desk == view.end() || !desk->is_object() || sources == view.end() || !sources->is_array()) return std::nullopt;
  auto reachable = desk->find("reachable");
  auto playout = desk->find("playout");
  if (reachable == desk->end() || !reachable->is_boolean() || playout == desk->end() || !playout->is_object()) {
    return std::nullopt;
  }
  auto connected = playout->find("connected");
  if (connected == playout->end() || !connected->is_boolean()) return std::nullopt;
  int open = 0;
  for (const auto& strip : *sources) {
    // One malformed strip voids the whole view, even when other strips are open.
    if (!strip.is_object()) return std::nullopt;
    auto on_air = strip.find("on_air");
    auto mute = strip.find("mute");
    if (on_air == strip.end() || !on_air->is_boolean() || mute == strip.end() || !mute->is_boolean()) {
      return std::nullopt;
    }
    if (on_air->get<bool>() && !mute->get<bool>()) ++open;
  }
  if (open == 0) return std::nullopt;
  std::string phrase = open == 1 ? "1 strip is open on the desk" : std::to_string(open) + " strips are open on the desk";
  // On air only when the desk is reachable and playout is connected; either flag false reads as an
  // open room.
  std::string state = reachable->get<bool>() && connected->get<bool>() ? "The station is on air" : "The room is open";
  return state + ": " + phrase + ". Updating waits until nothing is open.";
}

std::optional<std::string> desk_busy(App& app) {
  auto station = read_current_and_key(app);
  if (!station) return std::nullopt;
  auto studio = outgoing(station->station.url,
                         {.path = "/api/v1/studio", .bearer = station->key, .time_limit = desk_busy_limit});
  if (!studio) return std::nullopt;
  // The body is capped at 16 << 20 bytes, that is 16 MiB.
  auto answer = app.stations.client().fetch(std::move(*studio), 16 << 20);
  if (!answer) return std::nullopt;
  return strips_open(answer->body);
}

}  // namespace tarnwell
