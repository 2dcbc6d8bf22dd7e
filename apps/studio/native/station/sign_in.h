#pragma once
// Signing in to a station and leaving it: testing a station key, a sign-in
// with a password or an e-mailed code, whose token is kept like a key, and
// leaving the window's station, which also ends a sign-in on the station.

#include <string>
#include <string_view>

#include "app.h"
#include "book/shelf.h"
#include "command.h"
#include "station/sign_in_answer.h"

namespace tarnwell {

// The status with which the station at an address answers a key: a
// redirect to the sign-in page counts as 401. Nothing is stored.
Result<int> check_key(App& app, std::string_view address, std::string_view key);

// Asks the station at an address for a sign-in with a password, keeps it as
// the station's key and answers who signed in (SignedIn).
Result<Json> sign_in_with_password(App& app, std::string_view address, std::string_view username,
                                   std::string_view password);

// Asks the station to e-mail a one-time code.
Result<void> ask_for_code(App& app, std::string_view address, std::string_view username, std::string_view email);

// Asks the station for a sign-in with that code, keeps it as the station's
// key and answers who signed in (SignedIn).
Result<Json> finish_with_code(App& app, std::string_view address, std::string_view username, std::string_view email,
                              std::string_view code);

// What a station's refusal says to the user.
std::string refusal_text(int status, std::string_view body);

// Leaves a station of the book: stops the window's requests when it is the
// current one, signs out of it (or removes it when `forget`), ends a sign-in
// on the station, best effort, and answers the book's listing.
Result<Json> leave(App& app, std::string_view id, bool forget);

// Leaves the window's current station as leave does; with no current
// station, nothing happens.
Result<void> leave_current(App& app, bool forget);

}  // namespace tarnwell
