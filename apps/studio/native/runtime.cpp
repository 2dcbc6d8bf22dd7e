/*
 * A thread pool whose workers are made on demand. spawn queues a task and wakes a worker blocked
 * on wake_ if there is one, else starts a new detached thread. Each worker loops under lock_,
 * takes tasks from the front of the queue, and leaves after 30 s without work or once stopping_ is
 * set. An empty queue with running_ at zero signals idle_, which both wait_idle and the destructor
 * wait on.
 */
#include "runtime.h"

#include <chrono>
#include <thread>

namespace tarnwell {

namespace {
// An idle worker leaves after this long, so a burst of requests does not
// leave threads behind for the life of the program.
constexpr auto idle_limit = std::chrono::seconds(30);
}  // namespace

Runtime::~Runtime() {
  std::unique_lock guard(lock_);
  // The destructor first lets all queued work finish, then stops the workers and waits until none
  // is left, because detached threads still use this object.
  idle_.wait(guard, [&] { return queue_.empty() && running_ == 0; });
  stopping_ = true;
  wake_.notify_all();
  idle_.wait(guard, [&] { return workers_ == 0; });
}

void Runtime::spawn(std::function<void()> task) {
  std::lock_guard guard(lock_);
  queue_.push_back(std::move(task));
  // waiting_ counts workers blocked in wait_for; one of them takes the new task, so no thread is
  // started.
  if (waiting_ > 0) {
    wake_.notify_one();
    return;
  }
  ++workers_;
  std::thread([this] { work(); }).detach();
}

void Runtime::wait_idle() {
  std::unique_lock guard(lock_);
  idle_.wait(guard, [&] { return queue_.empty() && running_ == 0; });
}

void Runtime::work() {
  std::unique_lock guard(lock_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++waiting_;
      // This is false only when the 30 s run out with the queue still empty and no stop requested.
      bool woken = wake_.wait_for(guard, idle_limit, [&] { return !queue_.empty() || stopping_; });
      --waiting_;
      if (!woken) break;
      continue;
    }
    auto task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    guard.unlock();
    task();
    // Destroying the task before relocking lets its captured objects be destroyed outside the
    // lock.
    task = nullptr;
    guard.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
  // The count drops under the lock, so the destructor's wait for zero workers sees it.
  --workers_;
  idle_.notify_all();
}

}  // namespace tarnwell
