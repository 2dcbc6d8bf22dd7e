/*
 * Reads a station's sign-in body into a SignInGiven or one of two refusal sentences: unparsable
 * JSON or a token with a control character is not understood, and a missing, non-string or
 * unprefixed token is no sign-in.
 */
#include "station/sign_in_answer.h"

#include "json_reader.h"
#include "text.h"

namespace tarnwell {

std::expected<SignInGiven, std::string> read_sign_in(std::string_view body) {
  constexpr std::string_view not_understood = "The station's answer was not understood.";
  auto answer = read_json(body);
  if (!answer) return std::unexpected(std::string(not_understood));
  // find is called only on an object; any other value gets end(), which the next check refuses.
  auto token = answer->is_object() ? answer->find("token") : answer->end();
  if (!answer->is_object() || token == answer->end() || !token->is_string() ||
      !token->get_ref<const std::string&>().starts_with(sign_in_prefix)) {
    return std::unexpected("The station's answer had no sign-in in it.");
  }
  // The token goes out as a header line on every request from now on.
  if (has_control_character(token->get_ref<const std::string&>())) return std::unexpected(std::string(not_understood));
  SignInGiven given{token->get<std::string>(), nullptr};
  if (auto account = answer->find("account"); account != answer->end()) given.account = std::move(*account);
  // A negative, fractional or string expiry fails is_number_unsigned and leaves 0.
  if (auto expires = answer->find("expires_ms"); expires != answer->end() && expires->is_number_unsigned()) {
    given.expires_ms = expires->get<std::uint64_t>();
  }
  return given;
}

}  // namespace tarnwell
