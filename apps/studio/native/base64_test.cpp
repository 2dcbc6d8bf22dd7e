/*
 * Checks known pairs in both directions, including bytes with the high bit set, and checks that
 * wrong lengths, misplaced padding and characters outside the alphabet are refused.
 */
#include "base64.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

TEST(Base64, KnownTextsBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\x80", 3), "AP+A"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes);
  }
}

TEST(Base64, RefusesWhatIsNotBase64) {
  for (const char* text : {"Zg=", "Z===", "Zm9v!", "Zg==Zg==", "=Zm9"}) {
    EXPECT_FALSE(base64_decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tarnwell
