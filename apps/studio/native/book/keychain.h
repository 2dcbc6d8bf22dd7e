#pragma once
// The desktop secret store (the freedesktop Secret Service on the session
// bus) as a key store. Each key is one entry with the service
// "tarnwell-studio" and the station's address as its account.

#include <chrono>

#include "book/key_store.h"

namespace tarnwell {

// How long one call to the secret store may take. A healthy store answers in
// milliseconds; one that is hung, or waits on a prompt nobody can see, must
// not hold the window longer than this.
inline constexpr std::chrono::milliseconds secret_store_time_limit{3000};

// Made for one piece of book work: once the store has failed to answer in
// time, the rest of that work does without it instead of waiting again.
class Keychain final : public KeyStore {
 public:
  explicit Keychain(std::chrono::milliseconds time_limit = secret_store_time_limit)
      : time_limit_(time_limit) {}

  std::expected<std::string, std::string> get(std::string_view address) override;
  bool set(std::string_view address, std::string_view key) override;
  void erase(std::string_view address) override;

 private:
  std::chrono::milliseconds time_limit_;
  bool gave_up_ = false;
};

}  // namespace tarnwell
