#pragma once
// Signing in to a station and leaving it: testing a station key, a sign-in
// with a password or an e-mailed code, whose token is kept like a key, and
// leaving the window's station, which also ends a sign-in on the station.

#include <string>
#include <string_view>

#include "app.h"
#include "book/shelf.h"
#include "command.h"
#include "registry.h"

namespace tarnwell {

// The station marks the sign-in tokens it issues with this prefix; any other
// key is a station key, which is only ever forgotten locally.
inline constexpr std::string_view sign_in_prefix = "tsi_";

// What a station's refusal says to the user.
std::string refusal_text(int status, std::string_view body);

// Leaves a station of the book: stops the window's requests when it is the
// current one, signs out of it (or removes it when `forget`), ends a sign-in
// on the station, best effort, and answers the book's listing.
Result<Json> leave(App& app, std::string_view id, bool forget);

void add_sign_in_commands(Registry& registry);

}  // namespace tarnwell
