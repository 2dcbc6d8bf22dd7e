#include "text.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceFromBothEnds) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  https://a.example  ", "https://a.example"},
      {"\t\r\nx\n", "x"},
      // No-break space, ideographic space and a line separator.
      {"\xc2\xa0x\xe3\x80\x80", "x"},
      {"\xe2\x80\xa8x y\xe2\x80\xa9", "x y"},
      {"   ", ""},
      {"", ""},
      // A zero-width space is not white space.
      {"\xe2\x80\x8bx", "\xe2\x80\x8bx"},
      // Invalid bytes stop the trimming rather than being eaten.
      {" \xff ", "\xff"},
  };
  for (const auto& [input, trimmed] : cases) EXPECT_EQ(trim_white_space(input), trimmed) << input;
}

TEST(ValidUtf8, RejectsMalformedSequences) {
  EXPECT_TRUE(valid_utf8("plain"));
  EXPECT_TRUE(valid_utf8("caf\xc3\xa9 \xf0\x9f\x8e\x99"));
  for (const char* bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(valid_utf8(bad)) << bad;
  }
}

TEST(HasControlCharacter, FindsEveryByteThatCouldEndALine) {
  const std::string_view controls[] = {"a\rb", "a\nb", "\t", std::string_view("a\0b", 3), "\x1f", "\x7f", "\x01key"};
  for (std::string_view text : controls) {
    EXPECT_TRUE(has_control_character(text)) << text;
  }
  for (std::string_view text : {"", "tw_key", "text/plain; charset=utf-8", "caf\xc3\xa9", "\xc2\x85", "~ !"}) {
    EXPECT_FALSE(has_control_character(text)) << text;
  }
}

}  // namespace
}  // namespace tarnwell
