#pragma once
// A station's answer to a sign-in, read whole before anything of it is
// kept: the token, which becomes the station's key, the account and when
// the sign-in runs out.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "command.h"

namespace tarnwell {

// The station marks the sign-in tokens it issues with this prefix; any other
// key is a station key, which is only ever forgotten locally.
inline constexpr std::string_view sign_in_prefix = "tsi_";

struct SignInGiven {
  std::string token;
  Json account;                  // as the station gave it; null when it gave none
  std::uint64_t expires_ms = 0;  // 0 unless the station gave a whole number
};

// Reads the body of a station's 201 answer to a sign-in, or the sentence
// that refuses it.
std::expected<SignInGiven, std::string> read_sign_in(std::string_view body);

}  // namespace tarnwell
