#include "channels.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace tarnwell::shell {

namespace {

// Queued bytes merge into one message up to this size. Past it a message's
// own cost outweighs what one call costs: each copy of a larger one on its
// way through the view lands on fresh pages that fault in one by one.
constexpr std::size_t message_limit = 256 << 10;
// Calls of one channel on their way to the page at once: enough that the
// page has the next messages in hand while it reads one, and what comes
// meanwhile waits to be merged.
constexpr int calls_limit = 4;
// A sender is behind when this many of its bytes are not yet taken by the
// page, and goes on once the page has brought them down to half as many.
constexpr std::size_t unread_limit = 4 << 20;
constexpr std::size_t unread_resume = unread_limit / 2;

// The page's bridge module installs the receiving end; until it has, the
// message has nowhere to go and is dropped.
constexpr const char* deliver_script =
    "return window.__tarnwell ? window.__tarnwell.deliver(id, kind, data) : false;";

struct Message {
  bool bytes;
  std::string text;     // base64 for bytes, else JSON text
  std::size_t raw = 0;  // how many bytes it carries
  // The base64 encoder's carry between appended pieces.
  int state = 0;
  int save = 0;

  void append(std::string_view piece) {
    std::size_t at = text.size();
    text.resize(at + (piece.size() / 3 + 1) * 4 + 4);
    at += g_base64_encode_step(reinterpret_cast<const guchar*>(piece.data()), piece.size(), FALSE, text.data() + at,
                               &state, &save);
    text.resize(at);
    raw += piece.size();
  }

  void finish() {
    if (!bytes) return;
    std::size_t at = text.size();
    text.resize(at + 4);
    at += g_base64_encode_close(FALSE, text.data() + at, &state, &save);
    text.resize(at);
  }
};

// The message as a string argument. Base64 is ASCII, so a message of bytes
// is handed over as it is, neither checked nor copied again; JSON text is
// checked, as the view requires valid UTF-8.
GVariant* text_argument(bool bytes, std::string data) {
  if (!bytes) return g_variant_new_string(data.c_str());
  auto* text = new std::string(std::move(data));
  return g_variant_new_from_data(G_VARIANT_TYPE_STRING, text->c_str(), text->size() + 1, TRUE,
                                 [](gpointer text) { delete static_cast<std::string*>(text); }, text);
}

void deliver_to(WebKitWebView* view, unsigned id, bool bytes, std::string data, std::function<void()> taken) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "id", "u", id);
  g_variant_dict_insert(&arguments, "kind", "s", bytes ? "bytes" : "json");
  g_variant_dict_insert_value(&arguments, "data", text_argument(bytes, std::move(data)));
  // The view only reads the arguments: this reference is what frees them,
  // and with them the message's copy.
  GVariant* held = g_variant_ref_sink(g_variant_dict_end(&arguments));
  // The page has taken the message when its call has run, not when the call
  // was queued: counting from here is what keeps a fast sender in step.
  webkit_web_view_call_async_javascript_function(
      view, deliver_script, -1, held, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* taken = static_cast<std::function<void()>*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        (*taken)();
        delete taken;
      },
      new std::function<void()>(std::move(taken)));
  g_variant_unref(held);
}

}  // namespace

// One channel's messages on their way to the page. Guarded by the link's lock.
struct PageLink::Lane {
  unsigned id;
  std::uint64_t load;
  std::deque<Message> queued;  // not yet handed to the page
  int calls = 0;               // handed to the page, not yet run
  std::size_t unread = 0;      // bytes queued or on their way
  bool stopped = false;
  bool lined_up = false;
  std::function<void()> caught_up;  // a waiting sender's wake-up
};

class PageChannel : public Channel {
 public:
  PageChannel(std::shared_ptr<PageLink> link, std::shared_ptr<PageLink::Lane> lane)
      : link_(std::move(link)), lane_(std::move(lane)) {}

  bool send_bytes(std::string_view bytes) override { return link_->post(lane_, true, bytes); }
  bool send_json(std::string_view text) override { return link_->post(lane_, false, text); }
  bool behind(const std::function<void()>& caught_up) override { return link_->behind(lane_, caught_up); }
  void stop() override { link_->stop(*lane_); }

 private:
  std::shared_ptr<PageLink> link_;
  std::shared_ptr<PageLink::Lane> lane_;
};

PageLink::PageLink(WebKitWebView* view)
    : deliver_([view](unsigned id, bool bytes, std::string data, std::function<void()> taken) {
        deliver_to(view, id, bytes, std::move(data), std::move(taken));
      }) {}

void PageLink::page_changed() {
  ++load_;
  wake_all();
}

void PageLink::view_gone() {
  {
    std::lock_guard guard(lock_);
    ++load_;
    gone_ = true;
    ready_.clear();
  }
  wake_all();
}

std::shared_ptr<Channel> PageLink::open(unsigned id) {
  auto lane = std::make_shared<Lane>();
  lane->id = id;
  lane->load = load_.load();
  return std::make_shared<PageChannel>(shared_from_this(), std::move(lane));
}

bool PageLink::alive(const Lane& lane) const { return !gone_ && !lane.stopped && lane.load == load_.load(); }

bool PageLink::post(const std::shared_ptr<Lane>& lane, bool bytes, std::string_view data) {
  std::lock_guard guard(lock_);
  if (!alive(*lane)) return false;
  if (bytes) {
    auto& queued = lane->queued;
    if (queued.empty() || !queued.back().bytes || queued.back().raw + data.size() > message_limit) {
      queued.push_back({.bytes = true});
    }
    queued.back().append(data);
    lane->unread += data.size();
  } else {
    lane->queued.push_back({.bytes = false, .text = std::string(data)});
  }
  line_up(lane);
  return true;
}

bool PageLink::behind(const std::shared_ptr<Lane>& lane, const std::function<void()>& caught_up) {
  std::lock_guard guard(lock_);
  // A sender to a page that is gone goes on, to find its sends failing.
  if (!alive(*lane) || lane->unread <= unread_limit) return false;
  if (!lane->caught_up) waiting_.push_back(lane);
  lane->caught_up = caught_up;
  return true;
}

void PageLink::stop(Lane& lane) {
  std::lock_guard guard(lock_);
  lane.stopped = true;
  drop_queued(lane);
  // The stopped call's sender is told to end, not to go on.
  take_wake(lane);
}

void PageLink::drop_queued(Lane& lane) {
  for (const auto& message : lane.queued) lane.unread -= message.raw;
  lane.queued.clear();
}

std::function<void()> PageLink::take_wake(Lane& lane) {
  if (!lane.caught_up) return nullptr;
  std::erase_if(waiting_, [&](const auto& waiting) { return waiting.get() == &lane; });
  return std::exchange(lane.caught_up, nullptr);
}

void PageLink::line_up(const std::shared_ptr<Lane>& lane) {
  // A lane with all its calls on their way is lined up again when one of
  // them has run.
  if (lane->lined_up || lane->calls >= calls_limit || lane->queued.empty()) return;
  lane->lined_up = true;
  ready_.push_back(lane);
  // One wake-up of the main loop carries every message queued until it runs.
  if (scheduled_) return;
  scheduled_ = true;
  auto* keep = new std::shared_ptr<PageLink>(shared_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, &PageLink::drain, keep,
                  [](gpointer data) { delete static_cast<std::shared_ptr<PageLink>*>(data); });
}

void PageLink::taken(const std::shared_ptr<Lane>& lane, std::size_t bytes) {
  std::function<void()> wake;
  {
    std::lock_guard guard(lock_);
    --lane->calls;
    lane->unread -= bytes;
    if (lane->unread <= unread_resume) wake = take_wake(*lane);
    line_up(lane);
  }
  if (wake) wake();
}

void PageLink::send_ready() {
  std::vector<std::pair<std::shared_ptr<Lane>, Message>> out;
  std::vector<std::function<void()>> wakes;
  {
    std::lock_guard guard(lock_);
    scheduled_ = false;
    for (auto& lane : std::exchange(ready_, {})) {
      lane->lined_up = false;
      if (!alive(*lane)) {
        drop_queued(*lane);
        if (auto wake = take_wake(*lane)) wakes.push_back(std::move(wake));
        continue;
      }
      while (lane->calls < calls_limit && !lane->queued.empty()) {
        out.emplace_back(lane, std::move(lane->queued.front()));
        lane->queued.pop_front();
        out.back().second.finish();
        ++lane->calls;
      }
    }
  }
  for (auto& wake : wakes) wake();
  for (auto& [lane, message] : out) {
    deliver_(lane->id, message.bytes, std::move(message.text),
             [self = shared_from_this(), lane = lane, raw = message.raw] { self->taken(lane, raw); });
  }
}

gboolean PageLink::drain(gpointer data) {
  (*static_cast<std::shared_ptr<PageLink>*>(data))->send_ready();
  return G_SOURCE_REMOVE;
}

void PageLink::wake_all() {
  std::vector<std::function<void()>> wakes;
  {
    std::lock_guard guard(lock_);
    for (auto& lane : waiting_) wakes.push_back(std::exchange(lane->caught_up, nullptr));
    waiting_.clear();
  }
  for (auto& wake : wakes) wake();
}

}  // namespace tarnwell::shell
