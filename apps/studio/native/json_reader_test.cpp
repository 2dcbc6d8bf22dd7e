/*
 * Checks read_json exactly at the 128 limit and just past it, for arrays, objects and a mix of
 * both. It also checks that malformed text gets its own sentence. Documents within the limit dump
 * back to the very text they came from, field order included.
 */
#include "json_reader.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

// arrays(3) gives "[[[]]]", three levels deep.
std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// objects(2) gives {"a":{"a":null}}, two levels deep.
std::string objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  return text + "null" + std::string(depth, '}');
}

TEST(ReadJson, ReadsDocumentsUpToTheDepthLimit) {
  for (const std::string& text : {arrays(json_depth_limit), objects(json_depth_limit),
                                  R"({"a":[1,)" + arrays(json_depth_limit - 2) + "]}"}) {
    auto value = read_json(text);
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(value->dump(), text);
  }
  // The ordered Json keeps "b" before "a" as written, and dumping drops the spaces.
  EXPECT_EQ(read_json(R"( {"b": 1, "a": "x"} )")->dump(), R"({"b":1,"a":"x"})");
  EXPECT_EQ(read_json("null").value(), Json(nullptr));
}

TEST(ReadJson, RefusesDeeperDocumentsWhereverTheyNest) {
  const std::string too_deep[] = {
      arrays(json_depth_limit + 1),
      objects(json_depth_limit + 1),
      R"({"a":1,"b":)" + arrays(json_depth_limit) + "}",
      // Far deeper than a thread's stack would take if anything recursed over it.
      arrays(1'000'000),
      objects(300'000),
  };
  for (const auto& text : too_deep) {
    auto value = read_json(text);
    ASSERT_FALSE(value) << text.substr(0, 40);
    // read_json checks too_deep before is_discarded, so these give the depth sentence rather than
    // "not JSON".
    EXPECT_EQ(value.error(), "nested more than 128 deep");
  }
  // An unfinished text is not JSON, however deep it got first.
  EXPECT_EQ(read_json(std::string(10, '[')).error(), "not JSON");
}

TEST(ReadJson, RefusesWhatIsNotJson) {
  // The cases are empty text, a bare word, an unclosed object, a trailing comma, a missing colon,
  // a string holding the byte 0xFF (not valid UTF-8) and two values in one text.
  for (std::string_view text : {"", "not json", "{", "[1,]", "{\"a\" 1}", "\"\xff\"", "1 2"}) {
    auto value = read_json(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error(), "not JSON") << text;
  }
}

}  // namespace
}  // namespace tarnwell
