#pragma once
// The app's managed state and registry for tests of the commands: a
// temporary book folder, no desktop secret store (keys go to key files), a
// shell that records the window titles, and a channel that records messages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "registry.h"
#include "runtime.h"
#include "station/stations.h"
#include "update/updates.h"

namespace tarnwell::testing {

class RecordingShell : public Shell {
 public:
  void set_title(std::string_view title) override {
    std::lock_guard guard(lock);
    titles.emplace_back(title);
  }
  std::filesystem::path config_dir() const override { return config; }
  std::filesystem::path data_dir() const override { return data; }
  void restart() override {}

  std::filesystem::path config, data;
  std::mutex lock;
  std::vector<std::string> titles;
};

// Messages as the page would receive them: bytes, or JSON text.
class RecordingChannel : public Channel {
 public:
  struct Message {
    bool bytes;
    std::string data;
  };

  bool send_bytes(std::string_view bytes) override { return take({true, std::string(bytes)}); }
  bool send_json(std::string_view text) override { return take({false, std::string(text)}); }

  // Waits for the closing message, or for `count` messages when a request
  // is expected to send no closing message.
  std::vector<Message> wait(std::size_t count = 0, int seconds = 5) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(seconds), [&] {
      return count ? messages_.size() >= count : closed_;
    });
    return messages_;
  }

  std::vector<Message> messages() {
    std::lock_guard guard(lock_);
    return messages_;
  }

  // After this, every send fails, as when the page has gone.
  void page_gone() {
    std::lock_guard guard(lock_);
    gone_ = true;
  }

  void stop() override { page_gone(); }

  // From now on the page takes nothing: the channel is behind once more
  // than `limit` bytes have come, until catch_up().
  void fall_behind(std::size_t limit) {
    std::lock_guard guard(lock_);
    limit_ = limit;
    unread_ = 0;
  }

  // The page takes everything it was sent, and keeps up from now on.
  void catch_up() {
    std::function<void()> wake;
    {
      std::lock_guard guard(lock_);
      limit_.reset();
      wake = std::exchange(caught_up_, nullptr);
    }
    if (wake) wake();
  }

  bool behind(const std::function<void()>& caught_up) override {
    std::lock_guard guard(lock_);
    if (!limit_ || unread_ <= *limit_) return false;
    caught_up_ = caught_up;
    return true;
  }

  // Runs `act` on the sender's thread once the nth message has come, as if
  // the page did something at that very moment.
  void on_message(std::size_t n, std::function<void()> act) {
    std::lock_guard guard(lock_);
    act_at_ = n;
    act_ = std::move(act);
  }

  std::size_t bytes_sent() {
    std::lock_guard guard(lock_);
    std::size_t total = 0;
    for (const auto& message : messages_) total += message.bytes ? message.data.size() : 0;
    return total;
  }

 private:
  bool take(Message message) {
    std::function<void()> act;
    {
      std::lock_guard guard(lock_);
      if (gone_) return false;
      if (!message.bytes) closed_ = true;
      if (message.bytes) unread_ += message.data.size();
      messages_.push_back(std::move(message));
      if (act_ && messages_.size() == act_at_) act = std::exchange(act_, nullptr);
      changed_.notify_all();
    }
    if (act) act();
    return true;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Message> messages_;
  bool closed_ = false;
  bool gone_ = false;
  std::optional<std::size_t> limit_;
  std::size_t unread_ = 0;
  std::function<void()> caught_up_;
  std::size_t act_at_ = 0;
  std::function<void()> act_;
};

class StationTest : public ::testing::Test {
 protected:
  StationTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "station-test-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    shell.config = dir / "config";
    shell.data = dir / "data";
    // No secret store answers, so keys go to key files and the tests do not
    // depend on the desktop they run on.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_bus = bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
    registry = make_registry();
  }
  ~StationTest() override {
    runtime.wait_idle();
    if (saved_bus) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::filesystem::remove_all(dir);
  }

  Answer call(std::string_view name, Json args = Json::object()) {
    Request request;
    request.args = std::move(args);
    return run(name, std::move(request));
  }

  Answer run(std::string_view name, Request request) {
    std::promise<Answer> answer;
    bool known = registry.call(name, std::move(request), app, runtime,
                               [&](Answer result) { answer.set_value(std::move(result)); });
    EXPECT_TRUE(known) << name;
    if (!known) return std::unexpected("unknown command");
    return answer.get_future().get();
  }

  std::filesystem::path dir;
  std::optional<std::string> saved_bus;
  Stations stations;
  Updates updates;
  RecordingShell shell;
  App app{stations, updates, shell};
  Runtime runtime;
  Registry registry;
};

}  // namespace tarnwell::testing
