#pragma once
// What a hostile hand may leave where the program expects a file of its
// own, for the tests of the readers and writers of the program's folders. A
// FIFO is the sharpest of them: whoever opens one for reading waits until a
// writer comes, and the other way round, so a careless reader or writer
// waits for ever.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace tarnwell::testing {

inline void plant_fifo(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  ::mkfifo(path.c_str(), 0600);
}

// Runs the step on a thread of its own and answers whether it finished
// within two seconds. A step still waiting on the FIFO is then let go, by
// opening the FIFO from both sides until it is done, so that the test ends
// and reports the wait instead of waiting with it.
inline bool finishes_in_time(const std::filesystem::path& fifo, const std::function<void()>& step) {
  // A writer let go this way writes to a FIFO whose reader has gone.
  std::signal(SIGPIPE, SIG_IGN);
  std::promise<void> done;
  auto finished = done.get_future();
  std::thread worker([&] {
    step();
    done.set_value();
  });
  bool in_time = finished.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  while (finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  worker.join();
  return in_time;
}

}  // namespace tarnwell::testing
