/*
 * Runs the station book's work on a thread of its own and turns each way it can fail into a
 * sentence. run_book_work starts the thread and joins it; inside, it takes the book lock, holds
 * the book folder, builds a Shelf over a Keychain and the address rules, drops the remembered
 * current station and then runs the work. with_shelf carries a value out of that work, and the
 * readers here are built on it. read_current_and_key first asks the in-memory current station and
 * reads the book only when nothing is kept there.
 */
#include "book/work.h"

#include <exception>
#include <system_error>
#include <thread>

#include "book/current.h"
#include "book/folder.h"
#include "book/keychain.h"
#include "station/address.h"
#include "station/stations.h"

namespace tarnwell {

Result<void> run_book_work(App& app, const std::function<void(Shelf&)>& work) {
  // Written only on the worker thread and read only after join, which orders the two.
  std::optional<std::string> failure;
  auto run = [&] {
    try {
      std::filesystem::path folder = app.shell.config_dir();
      // With no folder the work never runs; with_shelf then returns this sentence before it reads
      // its empty outcome.
      if (folder.empty()) {
        failure = "no folder for the app's settings: the desktop names no configuration folder";
        return;
      }
      // The lock is taken before the folder is held and is released last, after the shelf,
      // keychain and folder are destroyed in reverse order.
      std::lock_guard guard(app.stations.book_lock());
      BookFolder held = BookFolder::hold(std::move(folder));
      Keychain keychain;
      Shelf shelf(held, keychain, allowed);
      // Whatever this work changes, the relay's next request reads afresh.
      app.stations.current().drop();
      work(shelf);
    } catch (const std::exception& error) {
      failure = std::string("the station book could not be worked on: ") + error.what();
    }
  };
  try {
    // Only a thread that cannot be started throws here, and that gets its own sentence.
    std::thread(run).join();
  } catch (const std::system_error& error) {
    return std::unexpected(std::string("the station book could not be opened: ") + error.what());
  }
  if (failure) return std::unexpected(*failure);
  return {};
}

Result<StationKey> read_current_and_key(App& app) {
  CurrentStation& current = app.stations.current();
  std::filesystem::path folder = app.shell.config_dir();
  // With no folder the cache is skipped, and with_shelf then reports why.
  if (!folder.empty()) {
    if (auto kept = current.find(book_file(folder))) return std::move(*kept);
  }
  return with_shelf(app, [&](Shelf& shelf) -> Result<StationKey> {
    Book book = shelf.load();
    const Station* station = book.current_station();
    // A station that exists but has no kept key counts as not set up.
    if (!station || !station->kept) return std::unexpected("no station is set up");
    auto key = shelf.key_of(*station);
    if (!key) return std::unexpected(key.error());
    StationKey found{*station, std::move(*key)};
    // The book file is always a source; the station's key file is added only when its key is kept
    // in a file and the shelf names one. current.keep remembers the answer until one of these
    // changes.
    std::vector<std::filesystem::path> sources{book_file(folder)};
    if (auto file = shelf.key_file(station->id); *station->kept == Kept::File && file) sources.push_back(*file);
    current.keep(found, sources);
    return found;
  });
}

Result<std::optional<std::string>> read_current_id(App& app) {
  return with_shelf(app, [](Shelf& shelf) -> Result<std::optional<std::string>> {
    return shelf.load().current;
  });
}

void retitle(Shell& shell, const Book& book) {
  shell.set_title(title(book));
}

Result<StationInfo> save(App& app, std::string_view address, std::string_view key) {
  return with_shelf(app, [&](Shelf& shelf) -> Result<StationInfo> {
    auto kept = shelf.keep(address, key);
    if (!kept) return std::unexpected(kept.error());
    // info_of gives nothing back when the key was not kept, and that becomes its own sentence.
    auto info = info_of(kept->station, kept->current);
    if (!info) return std::unexpected("the key could not be kept");
    return *info;
  });
}

}  // namespace tarnwell
