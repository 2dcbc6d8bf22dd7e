#pragma once
// Progress channels from native code to one web view. A channel belongs to
// the page load that created it: once the view loads another page, its sends
// fail, which tells the sender to stop.
//
// Every script call into the page costs about the same whatever it carries,
// so the bytes a channel queues while its earlier messages are on their way
// go out merged into one larger message. The bytes the page has not yet
// taken are counted per channel, so that a sender that outruns the page can
// wait for it instead of piling the body up in this process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "command.h"

namespace tarnwell::shell {

class PageChannel;

class PageLink : public std::enable_shared_from_this<PageLink> {
 public:
  // Hands one message to the page: the channel's id, whether it is bytes
  // (then `data` is their base64) or JSON text. `taken` runs on the main
  // thread once the page has run the call that delivered it.
  using Deliver = std::function<void(unsigned id, bool bytes, std::string data, std::function<void()> taken)>;

  // Delivers through the view's script calls.
  explicit PageLink(WebKitWebView* view);
  explicit PageLink(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Main thread: a new page load began, so every channel of the old one dies.
  void page_changed();
  // Main thread: the view is being destroyed.
  void view_gone();

  // A channel with the page's number, bound to the load current now.
  std::shared_ptr<Channel> open(unsigned id);

 private:
  friend class PageChannel;
  struct Lane;

  // Any thread: queues one message; false once its load is over or its call
  // was stopped.
  bool post(const std::shared_ptr<Lane>& lane, bool bytes, std::string_view data);
  bool behind(const std::shared_ptr<Lane>& lane, const std::function<void()>& caught_up);
  void stop(Lane& lane);

  bool alive(const Lane& lane) const;
  // Drops what a lane holds that is not yet handed to the page.
  void drop_queued(Lane& lane);
  // Takes a waiting sender's wake-up, to be run once the lock is let go.
  std::function<void()> take_wake(Lane& lane);
  // Puts a lane with messages to send in line for the next drain.
  void line_up(const std::shared_ptr<Lane>& lane);
  // Main thread: the page has run one call of the lane.
  void taken(const std::shared_ptr<Lane>& lane, std::size_t bytes);
  // Main thread: hands every lane's next messages to the page.
  void send_ready();
  static gboolean drain(gpointer self);
  // Lets every waiting sender go on, to find its sends failing.
  void wake_all();

  Deliver deliver_;
  std::atomic<std::uint64_t> load_{0};
  std::mutex lock_;
  bool gone_ = false;
  std::vector<std::shared_ptr<Lane>> ready_;
  std::vector<std::shared_ptr<Lane>> waiting_;  // lanes whose sender waits for the page
  bool scheduled_ = false;
};

}  // namespace tarnwell::shell
