#pragma once
// Stations: the managed state of the station book and the relay: the HTTP
// client for every request to a station, the relay's requests in flight,
// and the lock under which all work on the station book runs.

#include <chrono>
#include <memory>
#include <mutex>

#include "book/current.h"
#include "net/client.h"
#include "station/requests.h"

namespace tarnwell {

class Stations {
 public:
  // Throws when no HTTP client with TLS can be made: the program cannot
  // start without one.
  Stations();
  Stations(const Stations&) = delete;
  Stations& operator=(const Stations&) = delete;

  net::Client& client() { return *client_; }
  Requests& requests() { return requests_; }
  std::mutex& book_lock() { return book_lock_; }
  // The current station and its key as the relay last read them.
  CurrentStation& current() { return current_; }

  // Stops every relayed request in flight. The window is leaving its
  // station, so the next request reads the book again.
  void stop_all() {
    current_.drop();
    requests_.stop_all();
  }

  // How long any one request of a sign-in conversation may take, its answer
  // and body together: a station that trickles its answer must not hold a
  // sign-in for ever. Tests shorten it.
  std::chrono::milliseconds sign_in_limit = std::chrono::seconds(30);

 private:
  std::unique_ptr<net::Client> client_;
  Requests requests_;
  std::mutex book_lock_;
  CurrentStation current_;
};

}  // namespace tarnwell
