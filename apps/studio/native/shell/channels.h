#pragma once
// Progress channels from native code to one web view. A channel belongs to
// the page load that created it: once the view loads another page, its sends
// fail, which tells the sender to stop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "command.h"

namespace tarnwell::shell {

class PageLink : public std::enable_shared_from_this<PageLink> {
 public:
  explicit PageLink(WebKitWebView* view) : view_(view) {}

  // Main thread: a new page load began, so every channel of the old one dies.
  void page_changed() { ++load_; }
  // Main thread: the view is being destroyed.
  void view_gone();

  // A channel with the page's number, bound to the load current now.
  std::shared_ptr<Channel> open(unsigned id);

  // Any thread: queues one message for the page; false once its load is over.
  bool post(std::uint64_t load, unsigned id, bool bytes, std::string_view data);

 private:
  struct Message {
    std::uint64_t load;
    unsigned id;
    bool bytes;
    std::string data;  // base64 for bytes, else JSON text
  };

  static gboolean drain(gpointer self);

  WebKitWebView* view_;
  std::atomic<std::uint64_t> load_{0};
  std::mutex lock_;
  std::vector<Message> queue_;
  bool scheduled_ = false;
};

}  // namespace tarnwell::shell
