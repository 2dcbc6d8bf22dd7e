#pragma once
// Stations: the managed state of the station book and the relay. It holds
// the lock under which all work on the station book runs; the relay's HTTP
// client and its requests in flight join it with the relay.

#include <mutex>

namespace tarnwell {

class Stations {
 public:
  Stations() = default;
  Stations(const Stations&) = delete;
  Stations& operator=(const Stations&) = delete;

  std::mutex& book_lock() { return book_lock_; }

  // Stops every relayed request in flight. No request can be in flight until
  // the relay registers its requests here, so for now there is nothing to
  // stop; the callers that leave a station already call it, so that the
  // order of leaving (stop first, then change the book) holds from the start.
  void stop_all() {}

 private:
  std::mutex book_lock_;
};

}  // namespace tarnwell
