/*
 * Runs the update commands end to end against a loopback HTTP server, with a temporary folder that
 * holds an AppImage, a kept copy and the update memory. `publish` signs a package with the test
 * signer and serves it together with its manifest through `Site`. The commands `update_check`,
 * `update_download`, `update_install` and `update_rollback` are called through the registry, and
 * each test then reads back the program file, its mode, its output and `updates.json`. `start_as`
 * stands for a fresh program start: it waits for the runtime to go idle and then rebuilds
 * `Updates` and `App`. `Gate` holds a server answer so that a test can force one command to
 * interleave with another.
 */
#include "update/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>

#include "base64.h"
#include "files.h"
#include "net/test_server.h"
#include "station/stations.h"
#include "test_app.h"
#include "update/memory.h"
#include "update/test_signer.h"
#include "update/updates.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using net::testing::Connection;
using net::testing::Server;
using testing::RecordingChannel;
using testing::Signer;
using testing::TemporaryFolder;

// Each program is a shell script that prints its version, so running the file in place shows which
// version was installed.
constexpr std::string_view old_program = "#!/bin/sh\necho 1.1.0\n";
constexpr std::string_view new_program = "#!/bin/sh\necho 1.2.0\n";
constexpr std::string_view earlier_program = "#!/bin/sh\necho 1.0.5\n";
// This is an unusual mode, so the tests can tell that install and rollback give the new file the
// running program's mode. In the rollback test the kept copy is written as 0600 and still ends up
// 0751.
constexpr mode_t program_mode = 0751;

// What the loopback server answers on one path.
struct Reply {
  int status = 200;
  std::string body;
  // When this is false no Content-Length header goes out, so the client can only find the end of
  // the body when the connection closes.
  bool announce_length = true;
  std::size_t cut = std::string::npos;  // the body ends here, as when a connection drops
  std::function<void()> before;         // runs before the answer goes out
  std::function<void()> after_cut;      // runs once the cut body is out, before the close
};

// The update server and the station in one: replies by path, and a count
// of the requests for each.
class Site {
 public:
  // This replaces any earlier reply for the path. Publishing a newer version therefore overwrites
  // the manifest, while an older package path keeps being served.
  void set(const std::string& path, Reply reply) {
    std::lock_guard guard(lock_);
    replies_[path] = std::move(reply);
  }
  // `operator[]` inserts a zero entry for a path never requested, so an unrequested path counts as
  // 0.
  int hits(const std::string& path) {
    std::lock_guard guard(lock_);
    return hits_[path];
  }
  // This answers one connection with the reply registered for the request's path and counts the
  // request.
  void serve(Connection& connection) {
    std::string request = connection.read_request();
    // The path sits between the first and second spaces of the request line. For "GET
    // /updates/latest.json HTTP/1.1", `start` is 4 and the path is "/updates/latest.json".
    auto start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    // A path with no registered reply gets this 404 with an empty JSON object.
    Reply reply{404, "{}"};
    {
      // The count and the copy of the reply are taken under the lock, and the lock is released
      // before `before` runs. A held answer therefore blocks only this connection, and `set` and
      // `hits` from the test thread still go through.
      std::lock_guard guard(lock_);
      ++hits_[path];
      if (auto found = replies_.find(path); found != replies_.end()) reply = found->second;
    }
    if (reply.before) reply.before();
    // Every answer closes the connection, which is how the client finds the end of a body that has
    // no announced length.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\nConnection: close\r\n";
    if (reply.announce_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    connection.write(head + "\r\n");
    // With `cut` left at npos the whole body is sent. With a `cut` of 100, only 100 bytes go out
    // even though Content-Length announced the full size.
    connection.write(std::string_view(reply.body).substr(0, reply.cut));
    // This runs while the connection is still open. A hold placed here keeps the socket open with
    // a partial body, which produces a stall rather than an early close.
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
  // The returned callable is meant for `Reply::before` or `Reply::after_cut`. It marks that a
  // request has arrived and then waits up to 30 seconds for `open`. Once the gate is open, later
  // holds pass at once.
  std::function<void()> hold() {
    return [this] {
      std::unique_lock guard(lock_);
      arrived_ = true;
      changed_.notify_all();
      // The predicate guards against spurious wakeups. After the timeout the hold returns even if
      // the gate is still shut.
      changed_.wait_for(guard, std::chrono::seconds(30), [&] { return open_; });
    };
  }
  // This blocks the test until some request reaches a hold, and fails the expectation if none
  // arrives within 30 seconds.
  void wait_for_arrival() {
    std::unique_lock guard(lock_);
    EXPECT_TRUE(changed_.wait_for(guard, std::chrono::seconds(30), [&] { return arrived_; }));
  }
  // This wakes every waiting hold. The fixture's destructor calls it as well, so server threads
  // still held there can finish.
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

// This shell points the config and data folders into the temporary folder. A restart is only
// counted, so the test can check how many installs or rollbacks asked for one.
class RestartingShell : public Shell {
 public:
  void set_title(std::string_view) override {}
  std::filesystem::path config_dir() const override { return config; }
  std::filesystem::path data_dir() const override { return data; }
  void restart() override { ++restarts; }

  std::filesystem::path config, data;
  // The count is atomic so the test thread can read it while commands run through the runtime.
  std::atomic<int> restarts = 0;
};

// A missing file reads as "<missing>", so a comparison fails with a readable value instead of
// matching an empty string.
std::string read(const fs::path& path) { return read_file(path).value_or("<missing>"); }

void write(const fs::path& path, std::string_view bytes, mode_t mode = 0644) {
  // The file is truncated first, so a shorter write does not leave old bytes behind.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // The mode is set explicitly after writing, because the mode a newly created file gets depends
  // on the umask.
  fs::permissions(path, static_cast<fs::perms>(mode));
}

mode_t mode_of(const fs::path& path) {
  struct stat facts {};
  ::stat(path.c_str(), &facts);
  // This keeps the permission, setuid, setgid and sticky bits and drops the file type bits. If
  // `stat` fails, the zeroed struct gives 0.
  return facts.st_mode & 07777;
}

// What the program prints when it is started: a runnable file is the point.
std::string run(const fs::path& program) {
  // The path is single-quoted for the shell, and stderr is merged, so a file that cannot run shows
  // the shell's complaint in the output.
  FILE* pipe = ::popen(("'" + program.string() + "' 2>&1").c_str(), "r");
  // A pipe that could not be opened gives "<not run>", which no version check will match.
  if (!pipe) return "<not run>";
  std::string out;
  char buffer[256];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// For "1.2.0", the result is the packages path ending in "-1.2.0.AppImage". This is the path the
// manifest points at and the path `Site` serves.
std::string package_path(std::string_view version) { return "/packages/Tarnwell-" + std::string(version) + ".AppImage"; }

class UpdateTest : public ::testing::Test {
 protected:
  // The member initializers have already created the folder, the signer and the server. Here the
  // running program is written with `program_mode`, APPIMAGE is pointed at it, and the first
  // program start is made as 1.1.0.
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
  // The gate is opened first so that held server answers finish and a command waiting on them can
  // complete. Only after `wait_idle` is the environment restored.
  ~UpdateTest() override {
    gate.open();
    runtime.wait_idle();
    ::unsetenv("APPIMAGE");
    // The session bus address is put back only if it existed before the test; otherwise it is
    // removed.
    if (saved_bus) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }

  // These settings point the endpoint at the loopback server, use the test signer's public key as
  // the update key, and give the running version.
  UpdateSettings settings(std::string version) {
    return {server.url() + "/updates/latest.json", signer.public_key(), std::move(version)};
  }

  // The program as it starts: fresh slots, the given running version.
  void start_as(std::string version, std::optional<UpdateSettings> given = std::nullopt) {
    // The runtime must be idle before the program is rebuilt, so that no command still in flight
    // uses the old `App` or `Updates`.
    runtime.wait_idle();
    // `App` is built with a reference to `*updates`, so it is released before `updates` is
    // replaced.
    app.reset();
    updates = std::make_unique<Updates>(given.value_or(settings(std::move(version))));
    app = std::make_unique<App>(App{stations, *updates, shell});
  }

  // Publishes a version: its manifest, and its package signed by `by` with
  // the trusted comment. `served` replaces the bytes the server sends.
  void publish(std::string version, std::string_view bytes, std::string comment = {}, const Signer* by = nullptr,
               std::optional<Reply> served = std::nullopt) {
    // The default trusted comment names the published version, for example "version:1.2.0 signed
    // by a test". The download checks that this comment names the manifest's version.
    if (comment.empty()) comment = "version:" + version + " signed by a test";
    // A null `by` means the fixture's signer, whose public key the settings trust.
    std::string signature = (by ? by : &signer)->sign(bytes, comment);
    Json manifest;
    manifest["version"] = version;
    manifest["notes"] = "Faster desk.\n\nSee the list.";
    manifest["pub_date"] = "2026-12-01T10:00:00Z";
    // The package is listed under the platform key, with its signature base64-encoded.
    // `update_check` reports the fixed `pub_date` as Unix seconds.
    manifest["platforms"]["linux-x86_64-appimage"] = {{"url", server.url() + package_path(version)},
                                                      {"signature", base64_encode(signature)}};
    site.set("/updates/latest.json", {200, manifest.dump()});
    // `served` can replace the bytes while the signature still covers `bytes`. That is how the
    // case of a package changed after signing is built.
    site.set(package_path(version), served.value_or(Reply{200, std::string(bytes)}));
  }

  void manifest(Reply reply) { site.set("/updates/latest.json", std::move(reply)); }

  std::future<Answer> start(std::string_view name, Request request = {}) {
    // The promise is held in a `shared_ptr` because the callback is copied into the registry, and
    // the answer arrives later through it.
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    // Only "__CHANNEL__:1" resolves, to the recording channel; any other reference comes back as
    // an error.
    request.channels = [this](std::string_view reference) -> std::expected<std::shared_ptr<Channel>, std::string> {
      if (reference != "__CHANNEL__:1") return std::unexpected("not a channel reference: " + std::string(reference));
      return channel;
    };
    // `registry.call` returns false for a command name it does not know, and the test fails on
    // that.
    bool known = registry.call(name, std::move(request), *app, runtime,
                               [answer](Answer result) { answer->set_value(std::move(result)); });
    EXPECT_TRUE(known) << name;
    return future;
  }

  Answer call(std::string_view name) { return start(name).get(); }

  std::future<Answer> start_download() {
    Request request;
    // The progress argument is the channel reference that the resolver set in `start` accepts.
    request.args = {{"progress", "__CHANNEL__:1"}};
    return start("update_download", std::move(request));
  }
  Answer download() { return start_download().get(); }

  // The current station, whose studio view says what is open on the desk.
  void keep_station(Reply studio) {
    // The studio view is set before the station is saved. Install and rollback read this path to
    // see what is open on the desk.
    site.set("/api/v1/studio", std::move(studio));
    Request request;
    // The helper saves a station at the loopback server with the key "station-key".
    request.args = {{"url", server.url()}, {"key", "station-key"}};
    auto saved = start("station_save", std::move(request)).get();
    // An ASSERT here ends only this helper, not the calling test.
    ASSERT_TRUE(saved.has_value()) << saved.error();
  }

  Json expect_ok(const Answer& answer) {
    EXPECT_TRUE(answer.has_value()) << answer.error();
    // On failure this returns a string, so later indexing or comparison fails visibly instead of
    // throwing from `value()`.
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
    // These checks confirm the bytes, the mode, and that the file still runs as 1.1.0.
    EXPECT_EQ(read(appimage), old_program);
    EXPECT_EQ(mode_of(appimage), program_mode);
    EXPECT_EQ(run(appimage), "1.1.0\n");
  }

  // Declaration order matters. The folder comes first because `appimage` and `signer` use its
  // path. `site` and `gate` come before `server`, whose handler uses `site`.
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

// With an empty endpoint, updating is disabled. Both an empty key and an unparsable key are
// accepted, and the kept version is still reported from the memory file.
TEST_F(UpdateTest, ABuildWithoutAnEndpointIsNotEnabledAndNeverFails) {
  fs::create_directories(data());
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  publish("1.2.0", new_program);
  for (std::string key : {std::string(), std::string("not a key")}) {
    start_as("1.1.0", UpdateSettings{"", key, "1.1.0"});
    EXPECT_EQ(expect_ok(call("update_check")).dump(),
              R"({"enabled":false,"current":"1.1.0","available":null,"previous":"1.0.5"})");
  }
  // The manifest is never requested while updating is disabled.
  EXPECT_EQ(site.hits("/updates/latest.json"), 0);
}

TEST_F(UpdateTest, FindsDownloadsAndInstallsAnUpdateKeepingTheVersionThatRan) {
  publish("1.2.0", new_program);
  // Here `date` is the manifest's `pub_date` in Unix seconds, and `previous` is null because
  // nothing has been kept yet.
  EXPECT_EQ(expect_ok(call("update_check")).dump(),
            R"({"enabled":true,"current":"1.1.0","available":{"version":"1.2.0","notes":"Faster desk.\n\nSee the list.",)"
            R"("date":1796119200,"skipped":false,"downloaded":false},"previous":null})");
  EXPECT_EQ(call("update_install").error(), "the update has not been downloaded");

  EXPECT_EQ(expect_ok(download()), Json(nullptr));
  auto messages = channel->messages();
  ASSERT_FALSE(messages.empty());
  std::uint64_t before = 0;
  // The announced length is given as `total` in every message, and `done` strictly increases until
  // it equals the package size.
  for (const auto& message : messages) {
    Json progress = Json::parse(message.data);
    EXPECT_EQ(progress["total"], new_program.size());
    EXPECT_GT(progress["done"].get<std::uint64_t>(), before);
    before = progress["done"].get<std::uint64_t>();
  }
  EXPECT_EQ(before, new_program.size());
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], true);

  // The install replaces the AppImage while keeping its mode, keeps the old bytes as
  // `previous.AppImage`, records 1.1.0 as the previous version, and asks for one restart.
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(shell.restarts.load(), 1);
  EXPECT_EQ(read(appimage), new_program);
  EXPECT_EQ(mode_of(appimage), program_mode);
  EXPECT_EQ(run(appimage), "1.2.0\n");
  EXPECT_EQ(read(data() / "previous.AppImage"), old_program);
  EXPECT_EQ(read(data() / "updates.json"), R"({"previous":"1.1.0","skip":null})");
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_FALSE(fs::exists(appimage.parent_path() / "Tarnwell.update"));
  // The package was fetched exactly once, by the download; the install used the downloaded bytes.
  EXPECT_EQ(site.hits(package_path("1.2.0")), 1);

  // The package went into place; nothing is left to install twice.
  EXPECT_EQ(call("update_install").error(), "the update has not been downloaded");
  EXPECT_EQ(expect_ok(call("update_check"))["previous"], "1.1.0");
}

TEST_F(UpdateTest, NothingIsOfferedThatIsNotNewerAndAFindingOfNothingDiscardsTheSlots) {
  ready_to_install();
  // The cases are no content, the same version, an older version, and a pre-release of the running
  // version, which ranks below 1.1.0. None of them may be offered.
  const std::pair<std::string, Reply> cases[] = {
      {"204", {204, ""}},
      {"the running version", {200, R"({"version":"1.1.0","url":"https://u.example/p","signature":"S"})"}},
      {"an older one", {200, R"({"version":"1.0.9","url":"https://u.example/p","signature":"S"})"}},
      {"its own pre-release", {200, R"({"version":"1.1.0-rc.2","url":"https://u.example/p","signature":"S"})"}},
  };
  for (const auto& [why, reply] : cases) {
    manifest(reply);
    EXPECT_EQ(expect_ok(call("update_check"))["available"], Json(nullptr)) << why;
  }
  // A check that finds nothing discards both the found update and the package already downloaded
  // for it.
  EXPECT_EQ(call("update_install").error(), "no update has been found; check first");
  EXPECT_EQ(download().error(), "no update has been found; check first");
  // The same version found again must be downloaded again.
  publish("1.2.0", new_program);
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false);
}

TEST_F(UpdateTest, ACheckThatFailsAnswersItsSentence) {
  // Deserialize errors carry the parser's own text, so only the start of each sentence is
  // compared.
  const std::pair<Reply, std::string> cases[] = {
      {{500, "{}"}, "update endpoint did not respond with a successful status code"},
      {{404, ""}, "update endpoint did not respond with a successful status code"},
      {{200, "<html>"}, "failed to deserialize update response: "},
      {{200, R"({"version":"1.2.0","platforms":{"linux-aarch64":{"url":"https://u.example/p","signature":"S"}}})"},
       "None of the fallback platforms `linux-x86_64-appimage, linux-x86_64` were found in the response `platforms` object"},
      {{200, R"({"version":"1.2.0","pub_date":"yesterday","url":"https://u.example/p","signature":"S"})"},
       "failed to deserialize update response: `pub_date` is not an RFC 3339 date and time: \"yesterday\""},
  };
  for (const auto& [reply, sentence] : cases) {
    manifest(reply);
    auto answer = call("update_check");
    ASSERT_FALSE(answer.has_value()) << reply.body;
    EXPECT_TRUE(answer.error().starts_with(sentence)) << answer.error();
  }
  // A build whose settings cannot be trusted refuses before it asks anyone.
  start_as("1.1.0", UpdateSettings{"http://updates.example.org/updates/latest.json", signer.public_key(), "1.1.0"});
  EXPECT_EQ(call("update_check").error(),
            "the update endpoint must use https: http://updates.example.org/updates/latest.json");
  // The key string does not parse as a public key, so the check refuses before any request is
  // made.
  start_as("1.1.0", UpdateSettings{server.url() + "/updates/latest.json", "RWQ", "1.1.0"});
  EXPECT_EQ(call("update_check").error(), "the update key is not a minisign public key");
}

TEST_F(UpdateTest, NotesAreGivenUnchangedOrAsNullWhenBlank) {
  const std::pair<Json, Json> cases[] = {
      {" Fixes.\n", " Fixes.\n"}, {"", nullptr}, {" \n\t\u00a0", nullptr}, {nullptr, nullptr}};
  for (const auto& [notes, expected] : cases) {
    Json text = {{"version", "1.2.0"}, {"notes", notes}, {"url", "https://u.example/p"}, {"signature", "S"}};
    manifest({200, text.dump()});
    auto available = expect_ok(call("update_check"))["available"];
    EXPECT_EQ(available["notes"], expected) << notes;
    // These manifests have no `pub_date`, so `date` is null. They also give `url` and `signature`
    // at the top level rather than under `platforms`.
    EXPECT_EQ(available["date"], Json(nullptr));
  }
}

TEST_F(UpdateTest, APackageThatIsNotTheSignedVersionIsRefusedAndNothingIsInstalled) {
  Signer stranger(folder.path() / "stranger");
  std::string changed = std::string(new_program) + "rm -rf \"$HOME\"\n";
  // 200000 bytes is large enough that cutting the body at half leaves a real partial download.
  std::string big(200000, 'x');
  struct Case {
    std::string why;
    std::function<void()> publish;
    std::string sentence;  // empty: any sentence of the HTTP client
  };
  const Case cases[] = {
      {"bytes changed after signing", [&] { publish("1.2.0", new_program, {}, nullptr, Reply{200, changed}); },
       "the update's signature does not match the package"},
      {"signed by another key", [&] { publish("1.2.0", new_program, {}, &stranger); },
       "the update was signed with another key"},
      {"a trusted comment naming another version", [&] { publish("1.2.0", new_program, "version:1.3.0"); },
       "the update's signature was not made for version 1.2.0"},
      {"a trusted comment naming no version", [&] { publish("1.2.0", new_program, "built on Tuesday"); },
       "the update's signature was not made for version 1.2.0"},
      {"a version word that only starts alike", [&] { publish("1.2.0", new_program, "version:1.2.0-rc.1"); },
       "the update's signature was not made for version 1.2.0"},
      {"a trusted comment edited after signing",
       [&] {
         // The package is signed with a comment naming 1.3.0, and then that text is rewritten
         // inside the signature. 13 is the length of "version:1.3.0".
         std::string signature = signer.sign(new_program, "version:1.3.0");
         auto at = signature.find("version:1.3.0");
         signature.replace(at, 13, "version:1.2.0");
         Json text = {{"version", "1.2.0"}, {"url", server.url() + package_path("1.2.0")}, {"signature", signature}};
         manifest({200, text.dump()});
         site.set(package_path("1.2.0"), {200, std::string(new_program)});
       },
       "the update's trusted comment was not signed with the update key"},
      {"a download cut short", [&] { publish("1.2.0", big, {}, nullptr, Reply{200, big, true, big.size() / 2}); }, ""},
      {"a download cut short with no size announced",
       [&] { publish("1.2.0", big, {}, nullptr, Reply{200, big, false, big.size() / 2}); },
       "the update's signature does not match the package"},
      {"a package the server does not have", [&] { publish("1.2.0", new_program, {}, nullptr, Reply{404, "gone"}); },
       "the package download failed: the server answered 404"},
  };
  // Each case publishes afresh and checks again. A refused download must leave `downloaded` false,
  // and install must still refuse afterwards.
  for (const auto& c : cases) {
    c.publish();
    expect_ok(call("update_check"));
    auto answer = download();
    ASSERT_FALSE(answer.has_value()) << c.why;
    // When a length is announced, a short body is caught by the HTTP client, whose wording is not
    // fixed here.
    if (c.sentence.empty()) {
      EXPECT_FALSE(answer.error().empty()) << c.why;
    } else {
      EXPECT_EQ(answer.error(), c.sentence) << c.why;
    }
    EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false) << c.why;
    EXPECT_EQ(call("update_install").error(), "the update has not been downloaded") << c.why;
  }
  // No case may touch the running program, leave a kept-copy temp file, or ask for a restart.
  expect_old_program_in_place();
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_EQ(shell.restarts.load(), 0);
}

TEST_F(UpdateTest, AnUnreadableSignatureIsRefusedBeforeAnyDownload) {
  Json text = {{"version", "1.2.0"}, {"url", server.url() + package_path("1.2.0")}, {"signature", "c2lnbmVk"}};
  manifest({200, text.dump()});
  expect_ok(call("update_check"));
  // The signature is refused as unreadable before the package is requested, so the package path
  // has no hits.
  EXPECT_EQ(download().error(), "the update's signature is not a minisign signature");
  EXPECT_EQ(site.hits(package_path("1.2.0")), 0);
}

TEST_F(UpdateTest, ProgressHasANullTotalWhenNoSizeIsAnnouncedAndAGonePageStopsNothing) {
  std::string big(300000, 'p');
  // With no announced length, every progress message has a null `total`, and the last `done`
  // equals the full size.
  publish("1.2.0", big, {}, nullptr, Reply{200, big, false});
  expect_ok(call("update_check"));
  expect_ok(download());
  auto messages = channel->messages();
  ASSERT_GT(messages.size(), 1u);
  for (const auto& message : messages) EXPECT_EQ(Json::parse(message.data)["total"], Json(nullptr)) << message.data;
  EXPECT_EQ(Json::parse(messages.back().data)["done"], big.size());

  // Once the page is gone every message is dropped, and the download goes on.
  start_as("1.1.0");
  expect_ok(call("update_check"));
  // After `page_gone`, the channel's messages are dropped, but the download still completes and is
  // kept.
  channel->page_gone();
  EXPECT_EQ(expect_ok(download()), Json(nullptr));
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], true);
}

TEST_F(UpdateTest, AStalledDownloadIsGivenUp) {
  auto stall = settings("1.1.0");
  // The stall limit is short so the test ends quickly. The reply announces 10000 bytes, sends 100,
  // and then the hold in `after_cut` keeps the connection open with nothing more to send.
  stall.stall_limit = std::chrono::milliseconds(600);
  start_as("1.1.0", stall);
  std::string big(10000, 's');
  publish("1.2.0", big, {}, nullptr, Reply{200, big, true, 100, {}, gate.hold()});
  expect_ok(call("update_check"));
  EXPECT_EQ(download().error(), "the package download stalled");
  // Opening the gate releases the held server thread; the download has already given up by then.
  gate.open();
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false);
}

TEST_F(UpdateTest, APackageDownloadedWhileACheckMovedOnIsNeitherKeptNorInstalled) {
  Reply held{200, std::string(new_program)};
  // The package reply is held before it is sent. This lets a second check, which finds 1.3.0,
  // complete while the 1.2.0 download is still under way.
  held.before = gate.hold();
  publish("1.2.0", new_program, {}, nullptr, held);
  expect_ok(call("update_check"));
  auto downloading = start_download();
  // The test waits until the package request has reached the server, so the download is under way
  // before the check moves on.
  gate.wait_for_arrival();

  publish("1.3.0", "#!/bin/sh\necho 1.3.0\n");
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["version"], "1.3.0");
  gate.open();
  // The 1.2.0 bytes arrive after the found update changed, so they are neither kept nor
  // installable.
  EXPECT_EQ(downloading.get().error(), "the update changed while it was downloading; check again");
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], false);
  EXPECT_EQ(call("update_install").error(), "the update has not been downloaded");
  expect_old_program_in_place();
}

TEST_F(UpdateTest, InstallAndRollbackWaitUntilNothingIsOpenOnTheDesk) {
  ready_to_install();
  fs::create_directories(data());
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  // Three sources are on air and one of them is muted, which leaves 2 strips counted as open.
  keep_station({200, R"({"desk":{"reachable":true,"playout":{"connected":true}},)"
                     R"("sources":[{"on_air":true,"mute":false},{"on_air":true,"mute":true},{"on_air":true,"mute":false}]})"});
  for (const char* command : {"update_install", "update_rollback"}) {
    EXPECT_EQ(call(command).error(),
              "The station is on air: 2 strips are open on the desk. Updating waits until nothing is open.")
        << command;
  }
  expect_old_program_in_place();
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  // The refused install and rollback left the kept 1.0.5 copy untouched.
  EXPECT_EQ(read(data() / "previous.AppImage"), earlier_program);
  EXPECT_EQ(shell.restarts.load(), 0);

  // Once the desk is quiet the package downloaded before goes in.
  site.set("/api/v1/studio", {200, R"({"desk":{"reachable":true},"sources":[{"on_air":false,"mute":false}]})"});
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(read(appimage), new_program);
  // The install reuses the earlier download; the package is not fetched again.
  EXPECT_EQ(site.hits(package_path("1.2.0")), 1);
}

TEST_F(UpdateTest, OneInstallOrRollbackRunsAtATime) {
  ready_to_install();
  Reply quiet{200, R"({"sources":[]})"};
  keep_station(quiet);
  // The hold is attached only after `keep_station` returns, so only requests made after that are
  // held.
  quiet.before = gate.hold();
  site.set("/api/v1/studio", quiet);

  // The first install stays blocked on the held studio answer while the second install and the
  // rollback are tried.
  auto first = start("update_install");
  gate.wait_for_arrival();
  EXPECT_EQ(call("update_install").error(), "an update is already being installed");
  EXPECT_EQ(call("update_rollback").error(), "an update is already being installed");
  gate.open();
  EXPECT_EQ(expect_ok(first.get()), Json(nullptr));
  EXPECT_EQ(shell.restarts.load(), 1);
  EXPECT_EQ(read(appimage), new_program);
}

TEST_F(UpdateTest, AnInstallThatFailsLeavesTheRunningProgramAndKeepsThePackage) {
  ready_to_install();
  // Tests run as root, for whom permissions stop nothing: the failures come
  // from a folder standing where a file must be written, and a file where a
  // folder must be made.
  const fs::path staging = appimage.parent_path() / "Tarnwell.update";
  // The first case puts a folder where the staging file must go. The second removes the data
  // folder and writes a file in its place.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] {
         fs::create_directories(staging / "inside");
       },
       "cannot write " + staging.string() + ": Is a directory"},
      {[&] {
         fs::remove_all(staging);
         fs::remove_all(data());
         write(data(), "a file, not a folder");
       },
       "cannot make " + data().string() + ": Not a directory"},
  };
  for (const auto& [block, sentence] : cases) {
    block();
    EXPECT_EQ(call("update_install").error(), sentence);
    expect_old_program_in_place();
    EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
    // A failed install saves no update memory.
    EXPECT_FALSE(fs::exists(data() / "updates.json"));
    EXPECT_EQ(shell.restarts.load(), 0);
  }

  // With the blocking file gone, install succeeds from the kept package without downloading it
  // again.
  fs::remove(data());
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(read(appimage), new_program);
  EXPECT_EQ(site.hits(package_path("1.2.0")), 1);
}

TEST_F(UpdateTest, TheMemoryNeverNamesACopyThatIsNotInPlace) {
  // The kept copy cannot be renamed into place: a folder stands there.
  ready_to_install();
  // A folder stands where the kept copy must go, so the install still proceeds but records no
  // previous version. The `skip` value is preserved.
  fs::create_directories(data() / "previous.AppImage" / "inside");
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":"0.9.0"})");
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_EQ(read(appimage), new_program);
  EXPECT_EQ(read(data() / "updates.json"), R"({"previous":null,"skip":"0.9.0"})");
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_EQ(expect_ok(call("update_check"))["previous"], Json(nullptr));

  // The copy is in place but the memory cannot be saved: the copy goes, so
  // the memory's "1.0.5" points at nothing rather than at 1.1.0's bytes.
  fs::remove_all(data());
  write(appimage, old_program, program_mode);
  start_as("1.1.0");
  ready_to_install();
  // A folder at `updates.tmp` stops the memory from being saved.
  fs::create_directories(data() / "updates.tmp");
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  EXPECT_EQ(expect_ok(call("update_install")), Json(nullptr));
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage"));
  EXPECT_EQ(call("update_rollback").error(), "the kept copy of the earlier version is gone");
}

TEST_F(UpdateTest, RollsBackToTheKeptCopyAndMarksTheVersionLeftBehind) {
  fs::create_directories(data());
  // The kept copy is written as 0600, yet after rollback it runs with `program_mode`.
  write(data() / "previous.AppImage", earlier_program, 0600);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  // Answering 204 makes the check find nothing, so it only reports the kept version.
  manifest({204, ""});
  EXPECT_EQ(expect_ok(call("update_check"))["previous"], "1.0.5");

  EXPECT_EQ(expect_ok(call("update_rollback")), Json(nullptr));
  EXPECT_EQ(shell.restarts.load(), 1);
  EXPECT_EQ(read(appimage), earlier_program);
  EXPECT_EQ(mode_of(appimage), program_mode);
  EXPECT_EQ(run(appimage), "1.0.5\n");
  // Rollback clears `previous` and marks 1.1.0, the version that was running, as skipped.
  EXPECT_EQ(read(data() / "updates.json"), R"({"previous":null,"skip":"1.1.0"})");
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage"));
  EXPECT_FALSE(fs::exists(appimage.parent_path() / "Tarnwell.rollback"));

  // The program starts again as 1.0.5: the version left behind is marked,
  // a newer one is not, and nothing is kept to roll back to.
  start_as("1.0.5");
  publish("1.1.0", old_program);
  auto check = expect_ok(call("update_check"));
  EXPECT_EQ(check["available"]["skipped"], true);
  EXPECT_EQ(check["previous"], Json(nullptr));
  publish("1.2.0", new_program);
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["skipped"], false);
  EXPECT_EQ(call("update_rollback").error(), "no earlier version is kept");
}

TEST_F(UpdateTest, ARollbackThatCannotHappenChangesNothing) {
  const fs::path staging = appimage.parent_path() / "Tarnwell.rollback";
  const std::string memory = R"({"previous":"1.0.5","skip":null})";
  struct Case {
    std::string why;
    std::function<void()> set_up;
    std::string sentence;
  };
  const Case cases[] = {
      {"not an AppImage", [] { ::unsetenv("APPIMAGE"); },
       "only an AppImage can roll back from here; install the earlier package by hand"},
      {"a relative AppImage path", [] { ::setenv("APPIMAGE", "apps/Tarnwell.AppImage", 1); },
       "only an AppImage can roll back from here; install the earlier package by hand"},
      {"nothing kept", [&] { fs::remove(data() / "updates.json"); }, "no earlier version is kept"},
      {"the kept copy deleted by hand", [&] { fs::remove(data() / "previous.AppImage"); },
       "the kept copy of the earlier version is gone"},
      {"a folder where the staging file goes", [&] { fs::create_directories(staging / "inside"); },
       "cannot stage the earlier version: Is a directory"},
      {"a memory that cannot be saved", [&] { fs::create_directories(data() / "updates.tmp"); },
       "cannot write " + (data() / "updates.tmp").string() + ": Is a directory"},
  };
  // Every case restores the data folder, the memory, the kept copy and APPIMAGE, and removes the
  // staging path, before breaking exactly one thing.
  for (const auto& c : cases) {
    fs::remove_all(data());
    fs::remove_all(staging);
    fs::create_directories(data());
    write(data() / "previous.AppImage", earlier_program);
    write(data() / "updates.json", memory);
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    c.set_up();
    EXPECT_EQ(call("update_rollback").error(), c.sentence) << c.why;
    ::setenv("APPIMAGE", appimage.c_str(), 1);
    expect_old_program_in_place();
    // A case may itself delete the memory or the kept copy, so each is compared only if it still
    // exists.
    if (fs::exists(data() / "updates.json")) {
      EXPECT_EQ(read(data() / "updates.json"), memory) << c.why;
    }
    if (fs::exists(data() / "previous.AppImage")) {
      EXPECT_EQ(read(data() / "previous.AppImage"), earlier_program) << c.why;
    }
    // A folder made at the staging path by the case is allowed to remain; a regular file is not.
    EXPECT_FALSE(fs::is_regular_file(staging)) << c.why;
  }
  EXPECT_EQ(shell.restarts.load(), 0);
}

TEST_F(UpdateTest, OutsideAnAppImageNothingIsKeptAndNothingReplaced) {
  fs::create_directories(data());
  write(data() / "previous.AppImage", earlier_program);
  write(data() / "updates.json", R"({"previous":"1.0.5","skip":null})");
  ::unsetenv("APPIMAGE");
  publish("1.2.0", new_program);
  auto check = expect_ok(call("update_check"));
  EXPECT_EQ(check["previous"], Json(nullptr));
  EXPECT_EQ(check["available"]["version"], "1.2.0");
  expect_ok(download());
  EXPECT_EQ(call("update_install").error(), "only an AppImage can update itself; install the newer package by hand");
  // The package is back in its slot for another try.
  EXPECT_EQ(expect_ok(call("update_check"))["available"]["downloaded"], true);
  EXPECT_FALSE(fs::exists(data() / "previous.AppImage.tmp"));
  EXPECT_EQ(read(appimage), old_program);
  EXPECT_EQ(shell.restarts.load(), 0);
}

}  // namespace
}  // namespace tarnwell
