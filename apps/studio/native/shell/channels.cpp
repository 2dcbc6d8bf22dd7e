#include "channels.h"

namespace tarnwell::shell {

namespace {

// The page's bridge module installs the receiving end; until it has, the
// message has nowhere to go and is dropped.
constexpr const char* deliver_script =
    "return window.__tarnwell ? window.__tarnwell.deliver(id, kind, data) : false;";

class PageChannel : public Channel {
 public:
  PageChannel(std::shared_ptr<PageLink> link, std::uint64_t load, unsigned id)
      : link_(std::move(link)), load_(load), id_(id) {}

  bool send_bytes(std::string_view bytes) override {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    bool sent = link_->post(load_, id_, true, encoded);
    g_free(encoded);
    return sent;
  }

  bool send_json(std::string_view text) override { return link_->post(load_, id_, false, text); }

 private:
  std::shared_ptr<PageLink> link_;
  std::uint64_t load_;
  unsigned id_;
};

}  // namespace

void PageLink::view_gone() {
  std::lock_guard guard(lock_);
  ++load_;
  view_ = nullptr;
  queue_.clear();
}

std::shared_ptr<Channel> PageLink::open(unsigned id) {
  return std::make_shared<PageChannel>(shared_from_this(), load_.load(), id);
}

bool PageLink::post(std::uint64_t load, unsigned id, bool bytes, std::string_view data) {
  std::lock_guard guard(lock_);
  if (load != load_.load() || !view_) return false;
  queue_.push_back({load, id, bytes, std::string(data)});
  // One wake-up of the main loop carries every message queued until it runs,
  // so a fast stream costs one dispatch per batch rather than per chunk.
  if (!scheduled_) {
    scheduled_ = true;
    auto* keep = new std::shared_ptr<PageLink>(shared_from_this());
    g_idle_add_full(G_PRIORITY_DEFAULT, &PageLink::drain, keep,
                    [](gpointer data) { delete static_cast<std::shared_ptr<PageLink>*>(data); });
  }
  return true;
}

gboolean PageLink::drain(gpointer data) {
  auto& self = **static_cast<std::shared_ptr<PageLink>*>(data);
  std::vector<Message> batch;
  WebKitWebView* view;
  {
    std::lock_guard guard(self.lock_);
    batch.swap(self.queue_);
    self.scheduled_ = false;
    view = self.view_;
  }
  for (auto& message : batch) {
    if (!view || message.load != self.load_.load()) continue;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "id", "u", message.id);
    g_variant_dict_insert(&arguments, "kind", "s", message.bytes ? "bytes" : "json");
    g_variant_dict_insert_value(&arguments, "data", g_variant_new_string(message.data.c_str()));
    webkit_web_view_call_async_javascript_function(view, deliver_script, -1,
                                                   g_variant_dict_end(&arguments), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace tarnwell::shell
