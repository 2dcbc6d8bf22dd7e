#pragma once
// The asynchronous task runtime: commands that wait on the network run here,
// so the main thread never waits. Workers are made on demand and kept a
// while when idle, because a long download must not hold up a sign-in.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace tarnwell {

class Runtime {
 public:
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Waits for every task to finish.
  ~Runtime();

  void spawn(std::function<void()> task);
  // Blocks until no task is queued or running.
  void wait_idle();

 private:
  void work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::size_t workers_ = 0;
  std::size_t waiting_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace tarnwell
