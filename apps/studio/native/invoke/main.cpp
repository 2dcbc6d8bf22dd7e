// tarnwell-invoke: runs the studio app's command registry without a window,
// one JSON object a line in and out, for tests, scripts and the demo.
//
// In:  {"command": NAME, "args": {...}}
//      {"command": "station_fetch", "body": BASE64, "headers": {...}}
//      {"command": "station_fetch", "json": VALUE, "headers": {...}}
//      {"sleep_ms": N}
// Out: {"ok": RESULT} or {"error": SENTENCE} for each call, in call order;
//      {"channel": N, "bytes": BASE64} or {"channel": N, "json": TEXT} as
//      each channel message is sent; {"title": TEXT} for each title change;
//      {"restart": PATH} when an update or rollback would start the program
//      again, after which it exits 0 at once.
// At the end of input it waits for every call to answer and every channel
// to close, then exits 0.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "app.h"
#include "base64.h"
#include "folders.h"
#include "json_reader.h"
#include "registry.h"
#include "runtime.h"
#include "station/stations.h"
#include "update/updates.h"

namespace tarnwell {
namespace {

// Everything written to standard output, one line at a time, with the
// bookkeeping of what is still to come.
class Output {
 public:
  void line(const Json& value) {
    std::lock_guard guard(lock_);
    write(value);
  }

  std::size_t expect_answer() {
    std::lock_guard guard(lock_);
    return next_call_++;
  }

  // Answers go out in the order the calls came in; one that is early waits
  // for those before it.
  void answer(std::size_t call, const Answer& result) {
    std::lock_guard guard(lock_);
    Json line = result ? Json{{"ok", *result}} : Json{{"error", result.error()}};
    early_.emplace(call, std::move(line));
    while (!early_.empty() && early_.begin()->first == next_answer_) {
      write(early_.begin()->second);
      early_.erase(early_.begin());
      ++next_answer_;
    }
    settled_.notify_all();
  }

  void channel_opened() {
    std::lock_guard guard(lock_);
    ++open_channels_;
  }

  void channel_closed() {
    std::lock_guard guard(lock_);
    --open_channels_;
    settled_.notify_all();
  }

  void wait_until_settled() {
    std::unique_lock guard(lock_);
    settled_.wait(guard, [&] { return next_answer_ == next_call_ && open_channels_ == 0; });
  }

 private:
  void write(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  std::mutex lock_;
  std::condition_variable settled_;
  std::size_t next_call_ = 0;
  std::size_t next_answer_ = 0;
  std::map<std::size_t, Json> early_;
  std::size_t open_channels_ = 0;
};

class PrintedChannel : public Channel {
 public:
  PrintedChannel(Output& out, unsigned id) : out_(out), id_(id) { out_.channel_opened(); }
  ~PrintedChannel() override { out_.channel_closed(); }

  bool send_bytes(std::string_view bytes) override { return print({{"channel", id_}, {"bytes", base64_encode(bytes)}}); }
  bool send_json(std::string_view text) override { return print({{"channel", id_}, {"json", text}}); }
  void stop() override {
    std::lock_guard guard(lock_);
    stopped_ = true;
  }

 private:
  // A line is printed whole or not at all, so none follows a stop's answer.
  bool print(const Json& line) {
    std::lock_guard guard(lock_);
    if (stopped_) return false;
    out_.line(line);
    return true;
  }

  Output& out_;
  unsigned id_;
  std::mutex lock_;
  bool stopped_ = false;
};

class PrintedShell : public Shell {
 public:
  explicit PrintedShell(Output& out) : out_(out) {}
  void set_title(std::string_view title) override { out_.line({{"title", title}}); }
  std::filesystem::path config_dir() const override { return user_config_dir(); }
  std::filesystem::path data_dir() const override { return user_data_dir(); }
  // Without a window nothing is started again: the line names the program
  // the app would run now, and this process ends as the app's would.
  void restart() override {
    const char* appimage = std::getenv("APPIMAGE");
    out_.line({{"restart", appimage ? appimage : "/proc/self/exe"}});
    std::_Exit(0);
  }

 private:
  Output& out_;
};

Request make_request(const Json& line, const Command* command, Output& out) {
  Request request;
  if (command && command->raw) {
    if (auto body = line.find("body"); body != line.end() && body->is_string()) {
      request.body = base64_decode(body->get<std::string>()).value_or("");
    } else if (auto json = line.find("json"); json != line.end()) {
      request.body = json->dump();
      request.body_is_json = true;
    }
    if (auto headers = line.find("headers"); headers != line.end() && headers->is_object()) {
      for (const auto& [name, value] : headers->items()) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (value.is_string()) request.headers[lower] = value.get<std::string>();
      }
    }
  } else if (auto args = line.find("args"); args != line.end()) {
    request.args = *args;
  }
  request.channels = [&out](std::string_view reference) -> std::expected<std::shared_ptr<Channel>, std::string> {
    auto number = channel_number(reference);
    if (!number) return std::unexpected("not a channel reference: " + std::string(reference));
    return std::make_shared<PrintedChannel>(out, *number);
  };
  return request;
}

int run() {
  Output out;
  PrintedShell shell(out);
  Stations stations;
  Updates updates;
  App app{stations, updates, shell};
  Registry registry = make_registry();
  Runtime runtime;

  std::string text;
  while (std::getline(std::cin, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json line = read_json(text).value_or(nullptr);
    if (line.is_object() && line.contains("sleep_ms")) {
      auto ms = line["sleep_ms"].is_number_unsigned() ? line["sleep_ms"].get<std::uint64_t>() : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      continue;
    }
    std::size_t call = out.expect_answer();
    if (!line.is_object() || !line.contains("command") || !line["command"].is_string()) {
      out.answer(call, std::unexpected("not a call: " + text));
      continue;
    }
    std::string name = line["command"].get<std::string>();
    const Command* command = registry.find(name);
    Request request = make_request(line, command, out);
    bool known = registry.call(name, std::move(request), app, runtime,
                               [&out, call](Answer result) { out.answer(call, result); });
    if (!known) out.answer(call, std::unexpected("unknown command: " + name));
  }
  out.wait_until_settled();
  runtime.wait_idle();
  return 0;
}

}  // namespace
}  // namespace tarnwell

int main() { return tarnwell::run(); }
