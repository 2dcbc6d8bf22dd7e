#pragma once
// A tiny HTTP server on loopback for tests of the client and the relay: each
// connection is handed to a script that reads the request and writes the
// answer by hand, so tests can send heads and bodies piece by piece, stall,
// or watch the client close the connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwell::net::testing {

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  // The request's head and as much of its body as Content-Length names.
  std::string read_request() {
    std::string data;
    char buffer[4096];
    for (;;) {
      auto end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = 0;
        auto at = lower(data).find("\r\ncontent-length:");
        if (at != std::string::npos && at < end) length = std::stoul(data.substr(at + 17));
        if (data.size() >= end + 4 + length) return data;
      }
      ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return data;
      data.append(buffer, static_cast<std::size_t>(got));
    }
  }
  bool write(std::string_view text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Waits until the client closes its end; false if the wait ran out.
  bool closed_by_client(int seconds = 5) {
    timeval limit{seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // A client that closes with unread data in its buffer resets the
    // connection instead of ending it; both are a close.
    char byte;
    ssize_t got = ::recv(fd_, &byte, 1, 0);
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }

 private:
  static std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  int fd_;
};

// An answer far larger than the connection's buffers hold, written as fast
// as the connection takes it while counting what has gone, so that a test
// can see a reader that holds the rest back at the server.
class Flood {
 public:
  Flood(std::size_t total, char fill) : total_(total), fill_(fill) {}

  void answer(Connection& c) {
    c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total_) + "\r\n\r\n");
    std::string block(64 << 10, fill_);
    while (written_ < total_ && c.write(block)) written_ += block.size();
  }

  // Waits, ten seconds at most, until the server can write no more, and
  // answers how much it wrote by then.
  std::size_t stalled() {
    std::size_t seen = 0;
    for (int i = 0; i < 50 && (seen != written_ || seen == 0); ++i) {
      seen = written_;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return seen == written_ ? seen : total_;
  }

  std::size_t total() const { return total_; }

 private:
  std::size_t total_;
  char fill_;
  std::atomic<std::size_t> written_ = 0;
};

class Server {
 public:
  using Script = std::function<void(Connection&)>;

  explicit Server(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    accepter_ = std::thread([this] {
      for (;;) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 || stopping_) {
          if (fd >= 0) ::close(fd);
          return;
        }
        workers_.emplace_back([this, fd] {
          Connection connection(fd);
          script_(connection);
          ::close(fd);
        });
      }
    });
  }

  ~Server() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    accepter_.join();
    for (auto& worker : workers_) worker.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread accepter_;
  std::vector<std::thread> workers_;
};

}  // namespace tarnwell::net::testing
