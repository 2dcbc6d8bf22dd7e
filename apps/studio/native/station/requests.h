#pragma once
// The relay's requests in flight: each answered request's transfer and the
// channel its body streams on, under the id the page stops it by. Ids come
// from a counter that only grows.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "command.h"
#include "net/client.h"

namespace tarnwell {

class Requests {
 public:
  explicit Requests(net::Client& client) : client_(client) {}

  // The next id; after 2^32 requests the counter wraps around.
  std::uint32_t next_id() { return next_.fetch_add(1, std::memory_order_relaxed); }

  // Registers a transfer under its id, with the channel its body streams
  // on. An older entry under the same id, which the counter makes impossible
  // in practice, is dropped unstopped.
  void add(std::uint32_t id, std::shared_ptr<net::Transfer> transfer, std::shared_ptr<Channel> channel);

  // Takes a finished request's own entry out; false when a stop took it first.
  bool finish(std::uint32_t id, const net::Transfer* transfer);

  // Stops one request; an unknown id does nothing. Its channel is stopped
  // before this returns: nothing more of the request reaches the page, not
  // even what was queued for it, while its connection closes as soon as the
  // network thread takes the stop.
  void stop(std::uint32_t id);

  // Stops every request in flight, as stop does.
  void stop_all();

  std::size_t size();

 private:
  net::Client& client_;
  std::atomic<std::uint32_t> next_{1};
  std::mutex lock_;
  struct InFlight {
    std::shared_ptr<net::Transfer> transfer;
    std::shared_ptr<Channel> channel;
  };
  void halt(InFlight& request);

  std::unordered_map<std::uint32_t, InFlight> running_;
};

}  // namespace tarnwell
