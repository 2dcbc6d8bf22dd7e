/*
 * Drives HTTP transfers through libcurl's multi interface on a single network thread. Callers on
 * any thread build a Transfer in start, then queue start, stop and resume orders on Loop under its
 * mutex and wake the thread. Only that thread adds and removes easy handles and runs libcurl,
 * whose static header and body callbacks report to each Transfer's Listener. fetch and head_of
 * wrap this with listeners that fill a promise while the calling thread waits for it.
 */
#include "client.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <curl/curl.h>

namespace tarnwell::net {

namespace {

constexpr long connect_limit_ms = 10'000;

// ASCII-only lowering, so header names compare the same whatever case the server sent:
// "Content-Type" becomes "content-type".
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Trailing CR and LF are stripped as well as blanks, because libcurl hands each header line over
// with its line ending.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// The wanted name is lowered to match the names on_header stored, and the first match wins, so
// later repeats of a header are not returned.
std::optional<std::string> Head::header(std::string_view name) const {
  std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return std::nullopt;
}

// One request on its way. Only the network thread touches it once started.
class Transfer {
 public:
  // Freed in the destructor, so the handle lives as long as the last shared_ptr, which may be the
  // one held in Loop's running map.
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  Outgoing request;
  Listener listener;
  Head head;
  // Makes tell_head act at most once, though on_header, on_body and finish_done all call it.
  bool head_told = false;
  bool stopped = false;  // by the owner, or by a listener declining a piece
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (header_list) curl_slist_free_all(header_list);
  }

  void tell_head() {
    if (head_told) return;
    head_told = true;
    if (listener.head) listener.head(head);
  }

  // libcurl calls this once per line, status line and blank separator included, and fails the
  // transfer unless the full length is returned.
  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
      // A new status line: an informational answer before the real one
      // starts the headers afresh.
      transfer.head = {};
      long status = 0;
      // If libcurl has no code yet and answers 0, the three characters after the first space are
      // parsed: "HTTP/1.1 302 Found" gives 302.
      curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
      transfer.head.status = static_cast<int>(status);
      auto space = line.find(' ');
      if (status == 0 && space != std::string_view::npos) {
        transfer.head.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      }
    } else if (trim(line).empty()) {
      // Only a final head (status 200 or more) is told, so a 100 Continue head is dropped and the
      // next status line starts over.
      if (transfer.head.status >= 200) transfer.tell_head();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && !transfer.head_told) {
      // Lines after the head was told, such as trailers, are ignored; names are trimmed and
      // lowered, values only trimmed.
      transfer.head.headers.emplace_back(lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    // Telling the head here makes sure the listener hears it before any piece.
    transfer.tell_head();
    std::string_view piece(data, size * count);
    // A stopped transfer swallows pieces at full length, so the listener hears nothing more.
    if (piece.empty() || transfer.stopped) return size * count;
    // libcurl keeps the piece of a paused transfer and offers it again on resume.
    if (transfer.listener.hold && transfer.listener.hold()) return CURL_WRITEFUNC_PAUSE;
    if (transfer.listener.body && !transfer.listener.body(piece)) {
      // Marking it stopped makes finish_done drop the write error this causes, telling the
      // listener nothing.
      transfer.stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
  }
};

// Order queues are shared with callers and guarded by lock; multi and running are touched by the
// network thread alone.
struct Client::Loop {
  CURLM* multi = nullptr;
  std::mutex lock;
  std::deque<std::shared_ptr<Transfer>> starting;
  std::deque<std::shared_ptr<Transfer>> stopping;
  std::deque<std::shared_ptr<Transfer>> resuming;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> running;
  std::atomic<bool> quit = false;
  std::thread thread;

  // Each round takes orders, lets libcurl work, reports finished transfers, then sleeps until a
  // wakeup or 1000 ms pass.
  void run() {
    while (!quit) {
      take_orders();
      int still = 0;
      curl_multi_perform(multi, &still);
      finish_done();
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Handles are detached before the destructor cleans up multi; listeners are not told.
    for (auto& [easy, transfer] : running) curl_multi_remove_handle(multi, easy);
    running.clear();
  }

  // Hands the network thread an order from any thread and wakes it.
  void order(std::deque<std::shared_ptr<Transfer>>& orders, std::shared_ptr<Transfer> transfer) {
    {
      std::lock_guard guard(lock);
      orders.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi);
  }

  void take_orders() {
    // Queues are swapped out under the lock and worked on after it, so callbacks run by
    // curl_easy_pause never hold it.
    std::deque<std::shared_ptr<Transfer>> start_now, stop_now, resume_now;
    {
      std::lock_guard guard(lock);
      start_now.swap(starting);
      stop_now.swap(stopping);
      resume_now.swap(resuming);
    }
    for (auto& transfer : start_now) {
      // Starts come before stops, so one started and stopped in the same round is added and
      // removed at once.
      if (transfer->stopped) continue;
      curl_multi_add_handle(multi, transfer->easy);
      running.emplace(transfer->easy, transfer);
    }
    for (auto& transfer : stop_now) {
      transfer->stopped = true;
      // A stop for a finished or never-added transfer leaves multi untouched.
      if (running.erase(transfer->easy) > 0) curl_multi_remove_handle(multi, transfer->easy);
    }
    // Resuming hands the held piece to the listener at once, from here.
    for (auto& transfer : resume_now) {
      if (!transfer->stopped && running.contains(transfer->easy)) curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
    }
  }

  void finish_done() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = running.find(message->easy_handle);
      if (found == running.end()) continue;
      auto transfer = found->second;
      running.erase(found);
      curl_multi_remove_handle(multi, transfer->easy);
      // A stopped transfer's handle is still removed, but its listener hears nothing.
      if (transfer->stopped) continue;
      CURLcode code = message->data.result;
      if (code == CURLE_OK) {
        transfer->tell_head();
        if (transfer->listener.done) transfer->listener.done(std::nullopt);
      } else {
        // libcurl's detail text when it wrote one, else the generic text; only
        // CURLE_OPERATION_TIMEDOUT counts as a timeout.
        std::string text = transfer->error[0] ? transfer->error : curl_easy_strerror(code);
        if (transfer->listener.done) {
          transfer->listener.done(Failure{text, code == CURLE_OPERATION_TIMEDOUT});
        }
      }
    }
  }
};

Client::Client() : loop_(std::make_unique<Loop>()) {}

std::expected<std::unique_ptr<Client>, std::string> Client::make() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return std::unexpected("it needs an HTTP client with the platform's TLS, and none could be made");
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) {
    return std::unexpected("it needs an HTTP client with the platform's TLS, and this one has no TLS");
  }
  auto client = std::unique_ptr<Client>(new Client());
  client->loop_->multi = curl_multi_init();
  if (!client->loop_->multi) {
    return std::unexpected("it needs an HTTP client with the platform's TLS, and none could be made");
  }
  // The destructor joins the thread before loop_ is freed, so the raw pointer outlives it.
  client->loop_->thread = std::thread([loop = client->loop_.get()] { loop->run(); });
  return client;
}

// quit is set and the poll woken so the thread sees it; joining makes it remove every handle
// before multi is cleaned up.
Client::~Client() {
  loop_->quit = true;
  curl_multi_wakeup(loop_->multi);
  if (loop_->thread.joinable()) loop_->thread.join();
  curl_multi_cleanup(loop_->multi);
}

// The URL, error buffer, body and header list libcurl points at all live inside the Transfer,
// since CURLOPT_POSTFIELDS does not copy the body.
std::shared_ptr<Transfer> Client::start(Outgoing request, Listener listener) {
  auto transfer = std::make_shared<Transfer>();
  transfer->request = std::move(request);
  transfer->listener = std::move(listener);
  CURL* easy = curl_easy_init();
  transfer->easy = easy;
  const Outgoing& out = transfer->request;
  curl_easy_setopt(easy, CURLOPT_URL, out.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_limit_ms);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
  if (out.time_limit) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(out.time_limit->count()));
  // HEAD expects no body; any other method, or a GET with a body, is named, since POSTFIELDS alone
  // would send POST.
  if (out.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (out.method != "GET" || !out.body.empty()) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, out.method.c_str());
  }
  if (!out.body.empty()) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, out.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(out.body.size()));
  }
  for (const auto& header : out.headers) transfer->header_list = curl_slist_append(transfer->header_list, header.c_str());
  // libcurl would otherwise add a form type to a POST body and wait for a
  // 100-continue on a large one; the request carries only what its sender set.
  if (!out.body.empty()) {
    bool typed = std::any_of(out.headers.begin(), out.headers.end(),
                             [](const std::string& h) { return lower(h).starts_with("content-type:"); });
    // A header with nothing after the colon makes libcurl drop its own header of that name.
    if (!typed) transfer->header_list = curl_slist_append(transfer->header_list, "Content-Type:");
    transfer->header_list = curl_slist_append(transfer->header_list, "Expect:");
  }
  if (transfer->header_list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->header_list);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  // Setup finishes before the order, so the network thread sees only a fully set handle.
  loop_->order(loop_->starting, transfer);
  return transfer;
}

// Both return at once; until take_orders runs, a listener may still hear pieces.
void Client::stop(const std::shared_ptr<Transfer>& transfer) { loop_->order(loop_->stopping, transfer); }

void Client::resume(const std::shared_ptr<Transfer>& transfer) { loop_->order(loop_->resuming, transfer); }

// Waits on a future only the network thread fulfils, so calling it from a listener would wait for
// ever.
std::expected<Client::Answer, Failure> Client::fetch(Outgoing request, std::size_t limit) {
  struct Shared {
    Answer answer;
    bool too_large = false;
    std::promise<std::optional<Failure>> done;
  };
  auto shared = std::make_shared<Shared>();
  Listener listener;
  listener.head = [shared](const Head& head) { shared->answer.head = head; };
  listener.body = [shared, limit](std::string_view piece) {
    // Example: limit 1000 and a 4096-byte piece: 0 + 4096 > 1000 fails the promise here; stopping
    // means done never sets it twice.
    if (shared->answer.body.size() + piece.size() > limit) {
      shared->too_large = true;
      shared->done.set_value(Failure{"the answer is larger than expected"});
      return false;
    }
    shared->answer.body.append(piece);
    return true;
  };
  listener.done = [shared](std::optional<Failure> failure) { shared->done.set_value(std::move(failure)); };
  auto future = shared->done.get_future();
  start(std::move(request), std::move(listener));
  auto failure = future.get();
  if (failure) return std::unexpected(*failure);
  return std::move(shared->answer);
}

std::expected<Head, Failure> Client::head_of(Outgoing request) {
  struct Shared {
    std::promise<std::expected<Head, Failure>> answer;
    bool headed = false;
  };
  auto shared = std::make_shared<Shared>();
  auto future = shared->answer.get_future();
  Listener listener;
  listener.head = [shared](const Head& head) {
    shared->headed = true;
    shared->answer.set_value(head);
  };
  listener.body = [](std::string_view) { return false; };
  listener.done = [shared](std::optional<Failure> failure) {
    // done also follows a successful head when no body came, so headed keeps the promise from
    // being set twice.
    if (!shared->headed) shared->answer.set_value(std::unexpected(failure.value_or(Failure{"no answer came"})));
  };
  auto transfer = start(std::move(request), std::move(listener));
  auto head = future.get();
  // If the transfer already ended, take_orders ignores this stop.
  stop(transfer);
  return head;
}

}  // namespace tarnwell::net
