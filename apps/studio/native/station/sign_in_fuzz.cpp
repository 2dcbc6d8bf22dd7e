// A libFuzzer target for the reading of a station's answer to a sign-in.
// Whatever the station says, the answer is a token that can be sent as a
// bearer, with an account that can be written back out, or one of the
// sentences.

#include <cstdint>
#include <string_view>

#include "fuzz.h"
#include "station/sign_in_answer.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  using fuzz::require;
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  auto given = read_sign_in(body);
  if (!given) {
    require(given.error() == "The station's answer was not understood." ||
                given.error() == "The station's answer had no sign-in in it.",
            "a refused answer says one of its sentences");
    return 0;
  }
  require(given->token.starts_with(sign_in_prefix), "a token is a sign-in");
  require(!has_control_character(given->token), "a token stays on its header line");
  // The account goes back to the page as JSON text.
  (void)given->account.dump(-1, ' ', false, Json::error_handler_t::replace);
  return 0;
}
