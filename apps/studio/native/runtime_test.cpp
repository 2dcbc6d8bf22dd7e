/*
 * Checks that a blocked task does not stall the next one, since a second worker is started for it,
 * and that wait_idle returns only after all 50 queued tasks have run.
 */
#include "runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace tarnwell {
namespace {

TEST(Runtime, ALongTaskDoesNotHoldUpTheNext) {
  Runtime runtime;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> second_ran;
  // This task holds its worker until release. The next spawn finds no waiting worker and starts a
  // second one.
  runtime.spawn([released] { released.wait(); });
  runtime.spawn([&] { second_ran.set_value(); });
  EXPECT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  release.set_value();
  runtime.wait_idle();
}

TEST(Runtime, WaitIdleWaitsForEveryTask) {
  Runtime runtime;
  std::atomic<int> done = 0;
  for (int i = 0; i < 50; ++i) {
    runtime.spawn([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
  }
  runtime.wait_idle();
  EXPECT_EQ(done.load(), 50);
}

}  // namespace
}  // namespace tarnwell
