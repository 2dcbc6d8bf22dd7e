/*
 * Builds the JSON answers of the book commands. A station's short record exists only while the
 * station has a key. The listing adds the program's version to the current id and to every
 * station, each written as the book file writes it.
 */
#include "book/answers.h"

#include "identity.h"

namespace tarnwell {

std::optional<StationInfo> info_of(const Station& station, bool current) {
  if (!station.kept) return std::nullopt;
  return StationInfo{station.id, station.url, *station.kept, current};
}

Json info_json(const StationInfo& info) {
  return Json{{"id", info.id}, {"url", info.url}, {"kept", kept_word(info.kept)},
              {"current", info.current}};
}

Json listed(const Book& book) {
  Json stations = Json::array();
  for (const auto& station : book.stations) stations.push_back(station_json(station));
  return Json{{"app_version", app_version},
              {"current", book.current ? Json(*book.current) : Json(nullptr)},
              {"stations", std::move(stations)}};
}

}  // namespace tarnwell
