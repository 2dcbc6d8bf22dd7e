/*
 * Finds a newer release in the update manifest, downloads its package, and accepts the package
 * only when its minisign signature verifies with the built-in key and its trusted comment names
 * the release's version. find_update checks the settings before any request, then fetches the
 * manifest and returns a release only if it is newer than the running version. download_package
 * hands a listener to the client and waits on a Download shared with the network thread, checking
 * for stalls as it waits. Once the transfer has finished, check_package runs on the collected
 * bytes.
 */
#include "update/updater.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "update/minisign.h"
#include "update/version.h"

namespace tarnwell {

namespace {

// The manifest is small; a server that takes longer than this has failed.
constexpr auto manifest_limit = std::chrono::seconds(30);
// 1 << 20 bytes, which is 1 MiB, is the body limit passed to fetch for the manifest.
constexpr std::size_t manifest_size_limit = 1 << 20;

bool success(int status) { return status >= 200 && status < 300; }

// Splits the comment on spaces and tabs and looks for one word that equals "version:" plus the
// version. "version:1.2.0 made by a test" names 1.2.0, but "version:1.2.0-rc" and
// "myversion:1.2.0" do not.
bool names_version(std::string_view comment, std::string_view version) {
  std::string wanted = "version:" + std::string(version);
  constexpr std::string_view space = " \t";
  while (!comment.empty()) {
    auto start = comment.find_first_not_of(space);
    if (start == std::string_view::npos) break;
    comment.remove_prefix(start);
    auto end = comment.find_first_of(space);
    if (comment.substr(0, end) == wanted) return true;
    if (end == std::string_view::npos) break;
    // The separator stays at the front and is skipped on the next pass.
    comment.remove_prefix(end);
  }
  return false;
}

// What the network thread and the waiting command share during a download.
struct Download {
  std::mutex lock;
  std::condition_variable changed;
  // status stays 0 until the head arrives, and total is set only when Content-Length parses.
  int status = 0;
  std::optional<std::uint64_t> total;
  std::string bytes;
  std::chrono::steady_clock::time_point last_heard = std::chrono::steady_clock::now();
  bool finished = false;
  std::optional<std::string> failure;
  // Held here rather than borrowed from the caller: after a stall the
  // network thread may still be handing over one last piece when the
  // caller has already returned.
  Progress progress;

  // Callers hold the lock; setting finished as well ends the waiting loop.
  void fail(std::string sentence) {
    failure = std::move(sentence);
    finished = true;
    changed.notify_all();
  }
};

std::string refused_status(int status) {
  return "the package download failed: the server answered " + std::to_string(status);
}

}  // namespace

// The address, the key and the running version are all checked before any request goes out.
std::expected<std::optional<Release>, std::string> find_update(const UpdateSettings& settings, net::Client& client) {
  auto endpoint = secure_address(settings.endpoint, "update endpoint");
  if (!endpoint) return std::unexpected(endpoint.error());
  // A build whose key cannot be read could never accept a package; saying so
  // at the check is better than after a download.
  if (auto key = minisign::read_public_key(settings.public_key); !key) return std::unexpected(key.error());
  auto running = parse_version(settings.current_version);
  if (!running) return std::unexpected("the running version is not a semantic version: " + settings.current_version);

  net::Outgoing request;
  request.url = *endpoint;
  request.headers.push_back("Accept: application/json");
  request.time_limit = manifest_limit;
  auto answer = client.fetch(std::move(request), manifest_size_limit);
  if (!answer) {
    return std::unexpected(answer.error().timeout ? "the update server did not answer in time" : answer.error().text);
  }
  // 204 is the server's way of offering no release.
  if (answer->head.status == 204) return std::nullopt;
  if (!success(answer->head.status)) return std::unexpected("update endpoint did not respond with a successful status code");

  auto release = read_manifest(answer->body, platform_names());
  if (!release) return std::unexpected(release.error());
  auto offered = parse_version(release->version);
  // An offered version that does not parse, or is not newer, means no update rather than an error:
  // offering 1.1.0 to a running 1.1.0 compares 0 and returns nullopt.
  if (!offered || compare(*offered, *running) <= 0) return std::nullopt;
  return release;
}

std::expected<void, std::string> check_package(const Release& release, std::string_view public_key,
                                               std::string_view bytes) {
  auto key = minisign::read_public_key(public_key);
  if (!key) return std::unexpected(key.error());
  auto signature = minisign::read_signature(release.signature);
  if (!signature) return std::unexpected(signature.error());
  auto comment = minisign::verify(*key, *signature, bytes);
  if (!comment) return std::unexpected(comment.error());
  // The version check stops a genuine signature made for another release from passing as this one.
  if (!names_version(*comment, release.version)) {
    return std::unexpected("the update's signature was not made for version " + release.version);
  }
  return {};
}

std::expected<Package, std::string> download_package(const Release& release, const UpdateSettings& settings,
                                                     net::Client& client, const Progress& progress) {
  // A signature that cannot even be read is refused before any download.
  if (auto signature = minisign::read_signature(release.signature); !signature) {
    return std::unexpected(signature.error());
  }
  auto address = secure_address(release.url, "package address");
  if (!address) return std::unexpected(address.error());

  // The state is held by shared pointer so that each callback keeps it alive after this function
  // returns.
  auto shared = std::make_shared<Download>();
  shared->progress = progress;
  net::Listener listener;
  listener.head = [shared](const net::Head& head) {
    std::lock_guard guard(shared->lock);
    shared->status = head.status;
    shared->last_heard = std::chrono::steady_clock::now();
    if (auto length = head.header("content-length")) {
      try {
        shared->total = std::stoull(*length);
      } catch (const std::exception&) {
        // A length that is not a number announces nothing.
      }
    }
  };
  listener.body = [shared](std::string_view piece) {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    {
      std::lock_guard guard(shared->lock);
      // After a stall or a failure, returning false refuses further pieces.
      if (shared->finished) return false;
      // A non-2xx answer fails at its first body piece, so an error page is never stored.
      if (!success(shared->status)) {
        shared->fail(refused_status(shared->status));
        return false;
      }
      // Both the bytes so far plus this piece and the announced length are held to package_limit,
      // so an announced length that is too large fails at the first piece.
      if (shared->bytes.size() + piece.size() > package_limit || shared->total.value_or(0) > package_limit) {
        shared->fail("the package is larger than an update can be");
        return false;
      }
      shared->bytes.append(piece);
      shared->last_heard = std::chrono::steady_clock::now();
      done = shared->bytes.size();
      total = shared->total;
    }
    // The counts are copied under the lock and reported after the lock is released.
    shared->progress(done, total);
    return true;
  };
  // A non-2xx answer with an empty body sends no piece, so the status is also checked here; a
  // transfer that is already finished is left as it is.
  listener.done = [shared](std::optional<net::Failure> failure) {
    std::lock_guard guard(shared->lock);
    if (shared->finished) return;
    if (failure) {
      shared->fail(failure->text);
    } else if (!success(shared->status)) {
      shared->fail(refused_status(shared->status));
    } else {
      shared->finished = true;
      shared->changed.notify_all();
    }
  };

  net::Outgoing request;
  request.url = *address;
  auto transfer = client.start(std::move(request), std::move(listener));
  {
    std::unique_lock guard(shared->lock);
    while (!shared->finished) {
      // Waking every 250 ms lets the stall test run even when nothing notifies.
      shared->changed.wait_for(guard, std::chrono::milliseconds(250));
      // last_heard moves with the head and with each piece, so only silence longer than
      // stall_limit, 60 seconds by default, fails the download.
      if (!shared->finished && std::chrono::steady_clock::now() - shared->last_heard > settings.stall_limit) {
        shared->fail("the package download stalled");
        // stop is called without the lock held, and the lock is taken again before finished is
        // read.
        guard.unlock();
        client.stop(transfer);
        guard.lock();
      }
    }
    if (shared->failure) return std::unexpected(*shared->failure);
    // A received size that differs from the announced length is refused even when the transport
    // reported no failure: 60 bytes against a Content-Length of 100 counts as cut short.
    if (shared->total && *shared->total != shared->bytes.size()) {
      return std::unexpected("the package download was cut short");
    }
  }
  // The network thread hears nothing more of a finished transfer, so the
  // bytes are the command's alone now.
  std::string bytes = std::move(shared->bytes);
  if (auto checked = check_package(release, settings.public_key, bytes); !checked) {
    return std::unexpected(checked.error());
  }
  return Package{release.version, std::move(bytes)};
}

}  // namespace tarnwell
