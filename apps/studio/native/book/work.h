#pragma once
// Book work for the commands: every operation on the station book runs
// through with_shelf, on a short-lived thread of its own under the book lock,
// and the few operations that sign-in, the relay and the update engine build
// on are made of it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app.h"
#include "book/answers.h"
#include "book/shelf.h"

namespace tarnwell {

// Runs the work on a new thread, with the book lock of Stations and the
// book folder held, and a Shelf over the desktop secret store and the
// address rules; the calling thread waits. A failure to get that far is
// the sentence.
Result<void> run_book_work(App& app, const std::function<void(Shelf&)>& work);

// Runs one piece of book work and hands back its result.
template <class Work>
auto with_shelf(App& app, Work&& work) -> std::invoke_result_t<Work&, Shelf&> {
  std::optional<std::invoke_result_t<Work&, Shelf&>> outcome;
  auto ran = run_book_work(app, [&](Shelf& shelf) { outcome.emplace(work(shelf)); });
  if (!ran) return std::unexpected(ran.error());
  return std::move(*outcome);
}

// The current station, read from the book, with its key, read from the key
// store or the station's key file: one book operation, kept in memory until
// the book changes (see book/current.h).
Result<StationKey> read_current_and_key(App& app);

// The id of the current station, read from the book, if it has one.
Result<std::optional<std::string>> read_current_id(App& app);

// Lets the window's title name the book's current station.
void retitle(Shell& shell, const Book& book);

// Keeps a key for an address that has already passed the address rules.
Result<StationInfo> save(App& app, std::string_view address, std::string_view key);

}  // namespace tarnwell
