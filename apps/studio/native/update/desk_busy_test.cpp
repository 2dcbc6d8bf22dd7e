/*
 * Checks the sentences strips_open builds from the desk flags and a sources array, and that
 * unreadable views give nothing.
 */
#include "update/desk_busy.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

TEST(StripsOpen, NamesWhatIsOpenOnTheDesk) {
  auto view = [](bool reachable, bool connected, std::string sources) {
    return "{\"desk\":{\"reachable\":" + std::string(reachable ? "true" : "false") +
           ",\"playout\":{\"connected\":" + (connected ? "true" : "false") + "}},\"sources\":" + sources +
           ",\"other\":1}";
  };
  // Only the first strip counts: the second is muted and the third is off air.
  const std::string one = R"([{"on_air":true,"mute":false},{"on_air":true,"mute":true},{"on_air":false,"mute":false}])";
  const std::string two = R"([{"on_air":true,"mute":false},{"on_air":true,"mute":false}])";
  EXPECT_EQ(strips_open(view(true, false, one)),
            "The room is open: 1 strip is open on the desk. Updating waits until nothing is open.");
  EXPECT_EQ(strips_open(view(true, true, two)),
            "The station is on air: 2 strips are open on the desk. Updating waits until nothing is open.");
  // An unreachable desk reads as an open room even with playout connected.
  EXPECT_EQ(strips_open(view(false, true, two)),
            "The room is open: 2 strips are open on the desk. Updating waits until nothing is open.");
  EXPECT_EQ(strips_open(view(true, true, R"([{"on_air":true,"mute":true}])")), std::nullopt);
  EXPECT_EQ(strips_open(view(true, true, "[]")), std::nullopt);
  // Not JSON, no desk, no playout, or a strip without boolean flags: each is unreadable and gives
  // nothing rather than a count.
  for (const char* unreadable : {"not json", "{}", R"({"desk":{"reachable":true},"sources":[]})",
                                 R"({"desk":{"reachable":true,"playout":{"connected":true}},"sources":[{"on_air":1}]})"}) {
    EXPECT_EQ(strips_open(unreadable), std::nullopt) << unreadable;
  }
}

}  // namespace
}  // namespace tarnwell
