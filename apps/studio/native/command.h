#pragma once
// The shapes every native command shares: a JSON answer or one sentence, the
// request a command receives, and the channels it may stream messages on.

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnwell {

// Ordered, because the formats written by the native side fix their field order.
using Json = nlohmann::ordered_json;

// A command's result, or the one sentence the user will read.
using Answer = std::expected<Json, std::string>;

// A progress channel that native code streams messages on, in order. Both
// sends report false once the page that created the channel has gone away,
// which is how a sender learns to stop. The channel counts as closed when the
// last holder lets go of it.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual bool send_bytes(std::string_view bytes) = 0;
  virtual bool send_json(std::string_view text) = 0;

  // Whether the page has fallen behind: so many bytes are sent that it has
  // not yet taken that a sender should wait. When it answers true,
  // `caught_up` runs once, on any thread, as soon as the page has taken
  // enough for sending to go on. A channel that hands each message over at
  // once is never behind.
  virtual bool behind([[maybe_unused]] const std::function<void()>& caught_up) { return false; }

  // The call the channel answers was stopped: the messages it holds that are
  // not yet handed to the page are dropped, and every later send fails, so
  // nothing of the call reaches the page once this has returned.
  virtual void stop() = 0;
};

// Turns a channel reference written by the page ("__CHANNEL__:7") into the
// channel, bound to the page load that made the call.
using ChannelOpener =
    std::function<std::expected<std::shared_ptr<Channel>, std::string>(std::string_view reference)>;

// Header names are lower case.
using Headers = std::map<std::string, std::string>;

struct Request {
  Json args = Json::object();  // named arguments, already checked by the bridge
  std::string body;            // the raw payload of a raw command
  // The raw payload is JSON text (a null, an array of byte values, or any
  // other value) rather than the bytes themselves.
  bool body_is_json = false;
  Headers headers;             // the call's headers, for a raw command
  ChannelOpener channels;
};

}  // namespace tarnwell
