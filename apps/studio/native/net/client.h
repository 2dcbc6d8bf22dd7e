#pragma once
// The HTTP client for every request to a station and to the update server:
// libcurl with the platform's TLS, one network thread driving every
// transfer, redirects never followed, a connection within 10 seconds, and
// bodies handed on piece by piece as they arrive rather than collected.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell::net {

struct Failure {
  std::string text;   // the client's own description
  bool timeout = false;  // a time limit ran out somewhere on the way
};

struct Head {
  int status = 0;
  // Names in lower case, values as sent, in the order they came.
  std::vector<std::pair<std::string, std::string>> headers;

  std::optional<std::string> header(std::string_view name) const;
};

struct Outgoing {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  // A limit on the whole request; none means a body may stream for ever.
  std::optional<std::chrono::milliseconds> time_limit;
};

// What a transfer tells its owner, always on the network thread and in this
// order: head once (or done with a failure if no head came), body pieces,
// then done. A transfer that is stopped hears nothing more.
struct Listener {
  std::function<void(const Head&)> head;
  // Answers false to stop reading; nothing more is then heard.
  std::function<bool(std::string_view piece)> body;
  std::function<void(std::optional<Failure>)> done;
  // Asked before each piece, when set: true holds the transfer with the piece
  // unread, and reads nothing more from the connection until the owner
  // resumes it, so a reader that falls behind slows the sender down rather
  // than piling the body up in memory.
  std::function<bool()> hold;
};

class Transfer;

class Client {
 public:
  // Fails when libcurl has no TLS to offer.
  static std::expected<std::unique_ptr<Client>, std::string> make();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts a transfer; its listener hears from the network thread.
  std::shared_ptr<Transfer> start(Outgoing request, Listener listener);

  // Stops a transfer from any thread: its connection is closed and its
  // listener hears nothing more once the network thread takes the stop.
  void stop(const std::shared_ptr<Transfer>& transfer);

  // Lets a held transfer read again, from any thread; the piece it held is
  // offered first. A transfer that is not held, or is over, is left alone.
  void resume(const std::shared_ptr<Transfer>& transfer);

  struct Answer {
    Head head;
    std::string body;
  };
  // Sends a request and waits for the whole answer, for the few small
  // answers the program reads itself (sign-in, key checks). A body larger
  // than `limit` fails rather than growing without end.
  std::expected<Answer, Failure> fetch(Outgoing request, std::size_t limit = 1 << 20);

  // Sends a request and waits for its head only; the body is never read and
  // the connection is closed once the head has come.
  std::expected<Head, Failure> head_of(Outgoing request);

 private:
  Client();
  struct Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace tarnwell::net
