#pragma once
// The current station and its key, kept in memory between relayed requests.
//
// Every request of the interface goes through the relay, and finding the
// station and its key in the book costs a short-lived thread, the book lock,
// a read of the book file and, with the desktop secret store, two calls over
// the session bus and a watchdog thread: a few milliseconds per desk key, and
// tens of them on a loaded machine. So the relay keeps what it last read and
// serves it only while it is certainly still true:
//
// - Every piece of book work in this process drops it before it starts, so a
//   switch, a sign-out or a new key made here reaches the very next request.
// - Every request compares the book file, and a station's key file, with what
//   they were when read: device, inode, size, and the times of the last write
//   and of the last change, to the nanosecond. Every store writes a new book
//   file and renames it over the old one, so a change made by another window
//   always brings a new inode; the files read are held open, so that a new
//   file can never be given the inode of one of them. A file that is missing
//   or cannot be looked at is never served from memory.
// - A key in the desktop secret store is not asked for again. Another window
//   changes it only by keeping a key or by signing out, and both store the
//   book too, so the look at the book file catches that change as well.
//
// Serving from memory takes no thread, no book lock, no file read and no call
// to the secret store: one small lock and a look at one or two files.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "book/shelf.h"

namespace tarnwell {

class CurrentStation {
 public:
  // The station and key kept last, while the book file at `book` and every
  // other file they were read from are as they were when read.
  std::optional<StationKey> find(const std::filesystem::path& book) const;

  // Keeps a station and key just read under the book lock from `sources`,
  // the book file first; keeps nothing when one of them cannot be looked at.
  void keep(const StationKey& station, const std::vector<std::filesystem::path>& sources);

  // Forgets the kept station: the next request reads the book again.
  void drop();

 private:
  struct Kept;

  mutable std::mutex lock_;
  std::shared_ptr<const Kept> kept_;
};

}  // namespace tarnwell
