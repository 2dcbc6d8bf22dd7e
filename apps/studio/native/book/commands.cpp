#include "book/commands.h"

#include <optional>
#include <string_view>

#include "book/answers.h"
#include "book/work.h"
#include "station/address.h"
#include "station/outgoing.h"
#include "station/stations.h"
#include "text.h"

namespace tarnwell {

namespace {

std::optional<std::string_view> optional_arg(const Request& request, const char* name) {
  const Json& value = request.args[name];
  if (value.is_null()) return std::nullopt;
  return value.get_ref<const std::string&>();
}

std::string_view arg(const Request& request, const char* name) {
  return request.args[name].get_ref<const std::string&>();
}

// The answer of a command that changed the book and moved the title along.
Answer retitled(App& app, const Result<Book>& book) {
  if (!book) return std::unexpected(book.error());
  retitle(app.shell, *book);
  return listed(*book);
}

Result<Book> load(Shelf& shelf) { return shelf.load(); }

}  // namespace

void add_book_commands(Registry& registry) {
  registry.add({"stations_list", {}, Runs::Main, [](Request&, App& app) -> Answer {
                  auto book = with_shelf(app, load);
                  if (!book) return std::unexpected(book.error());
                  return listed(*book);
                }});

  registry.add({"stations_switch", {{"id", Arg::String}}, Runs::Main,
                [](Request& request, App& app) -> Answer {
                  // Before the book changes, so that no answer from the old
                  // station reaches the window after the switch; also when
                  // the switch then fails.
                  app.stations.stop_all();
                  return retitled(app, with_shelf(app, [&](Shelf& shelf) {
                                    return shelf.switch_to(arg(request, "id"));
                                  }));
                }});

  registry.add({"stations_rename", {{"id", Arg::String}, {"label", Arg::String}}, Runs::Main,
                [](Request& request, App& app) -> Answer {
                  return retitled(app, with_shelf(app, [&](Shelf& shelf) {
                                    return shelf.rename(arg(request, "id"), arg(request, "label"));
                                  }));
                }});

  registry.add({"stations_note",
                {{"id", Arg::String},
                 {"name", Arg::StringOrNull},
                 {"who", Arg::StringOrNull},
                 {"version", Arg::StringOrNull}},
                Runs::Main,
                [](Request& request, App& app) -> Answer {
                  return retitled(app, with_shelf(app, [&](Shelf& shelf) {
                                    return shelf.note(arg(request, "id"),
                                                      optional_arg(request, "name"),
                                                      optional_arg(request, "who"),
                                                      optional_arg(request, "version"));
                                  }));
                }});

  registry.add({"station_info", {}, Runs::Main, [](Request&, App& app) -> Answer {
                  auto book = with_shelf(app, load);
                  if (!book) return std::unexpected(book.error());
                  // The interface asks once at start-up, which is what first
                  // puts the station's name into the title.
                  retitle(app.shell, *book);
                  const Station* station = book->current_station();
                  auto info = station ? info_of(*station, true) : std::nullopt;
                  return info ? info_json(*info) : Json(nullptr);
                }});

  registry.add({"station_last", {}, Runs::Main, [](Request&, App& app) -> Answer {
                  auto book = with_shelf(app, load);
                  if (!book) return std::unexpected(book.error());
                  // After a sign-out the window's station stays current
                  // without a key: that is the address to offer again.
                  const Station* station = book->current_station();
                  return station && !station->kept ? Json(station->url) : Json(nullptr);
                }});

  registry.add({"station_save", {{"url", Arg::String}, {"key", Arg::String}}, Runs::Main,
                [](Request& request, App& app) -> Answer {
                  auto address = clean_url(arg(request, "url"));
                  if (!address) return std::unexpected(address.error());
                  std::string_view key = trim_white_space(arg(request, "key"));
                  // Refused when pasted, not only when first sent: a key
                  // kept is a key the user believes works.
                  if (has_control_character(key)) return std::unexpected(std::string(unsendable_key));
                  auto info = save(app, *address, key);
                  if (!info) return std::unexpected(info.error());
                  return info_json(*info);
                }});
}

}  // namespace tarnwell
