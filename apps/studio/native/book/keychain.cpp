#include "book/keychain.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <libsecret/secret.h>

namespace tarnwell {

namespace {

constexpr const char* service = "tarnwell-studio";

const SecretSchema* schema() {
  static const SecretSchema value = [] {
    SecretSchema schema{};
    schema.name = "org.tarnwell.studio.StationKey";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
  }();
  return &value;
}

// Cancels the store's calls once the time limit has passed. libsecret's
// blocking calls run every D-Bus exchange (and any unlock prompt) under the
// cancellable they are given, so cancelling it makes the call return at once
// with a cancellation error instead of waiting out the bus's own time-out.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), watch_([this, limit] {
          std::unique_lock guard(lock_);
          if (!over_.wait_for(guard, limit, [&] { return finished_; })) {
            expired_ = true;
            g_cancellable_cancel(cancellable_);
          }
        }) {}

  ~Deadline() {
    {
      std::lock_guard guard(lock_);
      finished_ = true;
    }
    over_.notify_one();
    watch_.join();
    g_object_unref(cancellable_);
  }

  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  bool expired() const { return expired_; }

 private:
  GCancellable* cancellable_;
  std::mutex lock_;
  std::condition_variable over_;
  bool finished_ = false;
  std::atomic<bool> expired_ = false;
  std::thread watch_;
};

// The store's own description of a failure, or ours when it gave none.
std::string describe(const GError* error, const Deadline& deadline) {
  if (deadline.expired()) return "the keychain did not answer in time";
  if (error && error->message) return error->message;
  return "the keychain gave no reason";
}

}  // namespace

std::expected<std::string, std::string> Keychain::get(std::string_view address) {
  constexpr std::string_view missing = "the station's key is not in the keychain: ";
  if (gave_up_) return std::unexpected(std::string(missing) + "the keychain did not answer in time");
  std::string account(address);
  Deadline deadline(time_limit_);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), deadline.cancellable(), &error, "service",
                                              service, "account", account.c_str(), nullptr);
  if (deadline.expired()) gave_up_ = true;
  if (!secret) {
    std::string reason = error || deadline.expired() ? describe(error, deadline)
                                                     : "it holds no key for this address";
    g_clear_error(&error);
    return std::unexpected(std::string(missing) + reason);
  }
  std::string key(secret);
  secret_password_free(secret);
  return key;
}

bool Keychain::set(std::string_view address, std::string_view key) {
  if (gave_up_) return false;
  std::string account(address);
  std::string text(key);
  std::string label = "Tarnwell studio key for " + account;
  Deadline deadline(time_limit_);
  GError* error = nullptr;
  gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                               text.c_str(), deadline.cancellable(), &error,
                                               "service", service, "account", account.c_str(),
                                               nullptr);
  g_clear_error(&error);
  bool same = false;
  if (stored) {
    // Read back, because a store can accept a secret it then cannot give
    // back (a key holding a NUL byte is cut short on its way in).
    gchar* secret = secret_password_lookup_sync(schema(), deadline.cancellable(), &error, "service",
                                                service, "account", account.c_str(), nullptr);
    g_clear_error(&error);
    if (secret) {
      same = secret == text;
      secret_password_free(secret);
    }
  }
  if (deadline.expired()) gave_up_ = true;
  return same;
}

void Keychain::erase(std::string_view address) {
  if (gave_up_) return;
  std::string account(address);
  Deadline deadline(time_limit_);
  GError* error = nullptr;
  secret_password_clear_sync(schema(), deadline.cancellable(), &error, "service", service,
                             "account", account.c_str(), nullptr);
  g_clear_error(&error);
  if (deadline.expired()) gave_up_ = true;
}

}  // namespace tarnwell
