#pragma once
// A store of station keys, keyed by the station's address exactly as the
// book holds it. The program's store is the desktop's (Keychain); tests put
// their own beside the book.

#include <expected>
#include <string>
#include <string_view>

namespace tarnwell {

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The key kept for this address, or the sentence that says why not.
  virtual std::expected<std::string, std::string> get(std::string_view address) = 0;
  // True only when the key is stored and reads back equal.
  virtual bool set(std::string_view address, std::string_view key) = 0;
  // Forgets the key of this address; a missing entry or a failure is not
  // reported, because forgetting is always followed by a fresh start.
  virtual void erase(std::string_view address) = 0;
};

}  // namespace tarnwell
