#pragma once
// The update engine's commands as the app runs them, for the tests of the
// check, the download, the install and the rollback: a loopback server that
// is both the update server and the current station, a signer with its own
// key, a running AppImage in a temporary folder, and a shell that counts the
// restarts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include "base64.h"
#include "files.h"
#include "net/test_server.h"
#include "station/stations.h"
#include "test_app.h"
#include "update/test_signer.h"
#include "update/updates.h"

namespace tarnwell::testing {

namespace fs = std::filesystem;
using net::testing::Connection;
using net::testing::Server;

inline constexpr std::string_view old_program = "#!/bin/sh\necho 1.1.0\n";
inline constexpr std::string_view new_program = "#!/bin/sh\necho 1.2.0\n";
inline constexpr std::string_view earlier_program = "#!/bin/sh\necho 1.0.5\n";
inline constexpr mode_t program_mode = 0751;

// What the loopback server answers on one path.
struct Reply {
  int status = 200;
  std::string body;
  bool announce_length = true;
  std::size_t cut = std::string::npos;  // the body ends here, as when a connection drops
  std::function<void()> before;         // runs before the answer goes out
  std::function<void()> after_cut;      // runs once the cut body is out, before the close
};

// The update server and the station in one: replies by path, and a count
// of the requests for each.
class Site {
 public:
  void set(const std::string& path, Reply reply) {
    std::lock_guard guard(lock_);
    replies_[path] = std::move(reply);
  }
  int hits(const std::string& path) {
    std::lock_guard guard(lock_);
    return hits_[path];
  }
  void serve(Connection& connection) {
    std::string request = connection.read_request();
    auto start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    Reply reply{404, "{}"};
    {
      std::lock_guard guard(lock_);
      ++hits_[path];
      if (auto found = replies_.find(path); found != replies_.end()) reply = found->second;
    }
    if (reply.before) reply.before();
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\nConnection: close\r\n";
    if (reply.announce_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    connection.write(head + "\r\n");
    connection.write(std::string_view(reply.body).substr(0, reply.cut));
    if (reply.after_cut) reply.after_cut();
  }

 private:
  std::mutex lock_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> hits_;
};

// Holds answers back until the test opens it, and tells the test when the
// first request has come. It never holds for ever, so a failing test ends.
class Gate {
 public:
  std::function<void()> hold() {
    return [this] {
      std::unique_lock guard(lock_);
      arrived_ = true;
      changed_.notify_all();
      changed_.wait_for(guard, std::chrono::seconds(30), [&] { return open_; });
    };
  }
  void wait_for_arrival() {
    std::unique_lock guard(lock_);
    EXPECT_TRUE(changed_.wait_for(guard, std::chrono::seconds(30), [&] { return arrived_; }));
  }
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

class RestartingShell : public Shell {
 public:
  void set_title(std::string_view) override {}
  std::filesystem::path config_dir() const override { return config; }
  std::filesystem::path data_dir() const override { return data; }
  void restart() override { ++restarts; }

  std::filesystem::path config, data;
  std::atomic<int> restarts = 0;
};

inline std::string read(const fs::path& path) { return read_file(path).value_or("<missing>"); }

inline void write(const fs::path& path, std::string_view bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

inline mode_t mode_of(const fs::path& path) {
  struct stat facts {};
  ::stat(path.c_str(), &facts);
  return facts.st_mode & 07777;
}

// What the program prints when it is started: a runnable file is the point.
inline std::string run(const fs::path& program) {
  FILE* pipe = ::popen(("'" + program.string() + "' 2>&1").c_str(), "r");
  if (!pipe) return "<not run>";
  std::string out;
  char buffer[256];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

inline std::string package_path(std::string_view version) { return "/packages/Tarnwell-" + std::string(version) + ".AppImage"; }

class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() {
    fs::create_directories(appimage.parent_path());
    write(appimage, old_program, program_mode);
    shell.config = folder.path() / "config";
    shell.data = folder.path() / "data";
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    // No secret store answers, so a station's key goes to a key file.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_bus = bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder.path() / "no-bus").string()).c_str(), 1);
    start_as("1.1.0");
  }
  ~UpdateTest() override {
    gate.open();
    runtime.wait_idle();
    ::unsetenv("APPIMAGE");
    if (saved_bus) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

  UpdateSettings settings(std::string version) {
    return {server.url() + "/updates/latest.json", signer.public_key(), std::move(version)};
  }

  // The program as it starts: fresh slots, the given running version.
  void start_as(std::string version, std::optional<UpdateSettings> given = std::nullopt) {
    runtime.wait_idle();
    app.reset();
    updates = std::make_unique<Updates>(given.value_or(settings(std::move(version))));
    app = std::make_unique<App>(App{stations, *updates, shell});
  }

  // Publishes a version: its manifest, and its package signed by `by` with
  // the trusted comment. `served` replaces the bytes the server sends.
  void publish(std::string version, std::string_view bytes, std::string comment = {}, const Signer* by = nullptr,
               std::optional<Reply> served = std::nullopt) {
    if (comment.empty()) comment = "version:" + version + " signed by a test";
    std::string signature = (by ? by : &signer)->sign(bytes, comment);
    Json manifest;
    manifest["version"] = version;
    manifest["notes"] = "Faster desk.\n\nSee the list.";
    manifest["pub_date"] = "2026-12-01T10:00:00Z";
    manifest["platforms"]["linux-x86_64-appimage"] = {{"url", server.url() + package_path(version)},
                                                      {"signature", base64_encode(signature)}};
    site.set("/updates/latest.json", {200, manifest.dump()});
    site.set(package_path(version), served.value_or(Reply{200, std::string(bytes)}));
  }

  void manifest(Reply reply) { site.set("/updates/latest.json", std::move(reply)); }

  std::future<Answer> start(std::string_view name, Request request = {}) {
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    request.channels = [this](std::string_view reference) -> std::expected<std::shared_ptr<Channel>, std::string> {
      if (reference != "__CHANNEL__:1") return std::unexpected("not a channel reference: " + std::string(reference));
      return channel;
    };
    bool known = registry.call(name, std::move(request), *app, runtime,
                               [answer](Answer result) { answer->set_value(std::move(result)); });
    EXPECT_TRUE(known) << name;
    return future;
  }

  Answer call(std::string_view name) { return start(name).get(); }

  std::future<Answer> start_download() {
    Request request;
    request.args = {{"progress", "__CHANNEL__:1"}};
    return start("update_download", std::move(request));
  }
  Answer download() { return start_download().get(); }

  // The current station, whose studio view says what is open on the desk.
  void keep_station(Reply studio) {
    site.set("/api/v1/studio", std::move(studio));
    Request request;
    request.args = {{"url", server.url()}, {"key", "station-key"}};
    auto saved = start("station_save", std::move(request)).get();
    ASSERT_TRUE(saved.has_value()) << saved.error();
  }

  Json expect_ok(const Answer& answer) {
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(Json("<failed>"));
  }

  // Found, downloaded and verified: ready to install.
  void ready_to_install() {
    publish("1.2.0", new_program);
    expect_ok(call("update_check"));
    expect_ok(download());
  }

  fs::path data() const { return shell.data; }

  // The running program is still the old one, whole and runnable.
  void expect_old_program_in_place() {
    EXPECT_EQ(read(appimage), old_program);
    EXPECT_EQ(mode_of(appimage), program_mode);
    EXPECT_EQ(run(appimage), "1.1.0\n");
  }

  TemporaryFolder folder;
  fs::path appimage = folder.path() / "apps" / "Tarnwell.AppImage";
  Signer signer{folder.path() / "keys"};
  Site site;
  Gate gate;
  Server server{[this](Connection& connection) { site.serve(connection); }};
  std::optional<std::string> saved_bus;
  RestartingShell shell;
  Stations stations;
  std::unique_ptr<Updates> updates;
  std::unique_ptr<App> app;
  std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
  Runtime runtime;
  Registry registry = make_registry();
};

}  // namespace tarnwell::testing
