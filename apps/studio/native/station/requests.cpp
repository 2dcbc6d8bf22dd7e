/*
 * Keeps the relayed requests in flight, each a transfer and its channel under a numeric id, in a
 * map guarded by one lock. finish removes an entry only while the same transfer is still stored
 * under that id. stop and stop_all take entries out under the lock and then halt them outside it,
 * stopping the channel before the transfer.
 */
#include "station/requests.h"

#include <vector>

namespace tarnwell {

void Requests::add(std::uint32_t id, std::shared_ptr<net::Transfer> transfer, std::shared_ptr<Channel> channel) {
  std::lock_guard guard(lock_);
  running_[id] = {std::move(transfer), std::move(channel)};
}

bool Requests::finish(std::uint32_t id, const net::Transfer* transfer) {
  std::lock_guard guard(lock_);
  auto found = running_.find(id);
  if (found == running_.end() || found->second.transfer.get() != transfer) return false;
  running_.erase(found);
  return true;
}

void Requests::stop(std::uint32_t id) {
  InFlight request;
  {
    std::lock_guard guard(lock_);
    auto found = running_.find(id);
    if (found == running_.end()) return;
    request = std::move(found->second);
    running_.erase(found);
  }
  halt(request);
}

void Requests::stop_all() {
  std::unordered_map<std::uint32_t, InFlight> all;
  {
    std::lock_guard guard(lock_);
    all.swap(running_);
  }
  for (auto& [id, request] : all) halt(request);
}

void Requests::halt(InFlight& request) {
  request.channel->stop();
  client_.stop(request.transfer);
}

std::size_t Requests::size() {
  std::lock_guard guard(lock_);
  return running_.size();
}

}  // namespace tarnwell
