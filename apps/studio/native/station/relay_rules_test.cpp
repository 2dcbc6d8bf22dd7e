#include "station/relay_rules.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

TEST(RequestBytes, ReadsEachFormOfThePayload) {
  EXPECT_EQ(request_bytes("raw \xff bytes", false), "raw \xff bytes");
  EXPECT_EQ(request_bytes("null", true), "");
  EXPECT_EQ(request_bytes("[104, 105]", true), "hi");
  EXPECT_EQ(request_bytes(R"({"b": 1, "a": [1, 2]})", true), R"({"b":1,"a":[1,2]})");
  EXPECT_EQ(request_bytes("\"text\"", true), "\"text\"");
  for (const char* bad : {"[256]", "[-1]", "[1.5]", "[\"a\"]"}) {
    EXPECT_EQ(request_bytes(bad, true), std::unexpected(std::string("a request body that is not bytes"))) << bad;
  }
}

TEST(CleanPath, AcceptsOnlyStationApiPaths) {
  for (const char* good : {"/health", "/api/v1/studio", "/api/v1/shows?week=2026-12-14&x=%20", "/api/"}) {
    EXPECT_TRUE(clean_path(good)) << good;
  }
  for (const char* bad : {"", "/", "/health?x", "/api", "/apix/", "/api/v1/../admin", "/api/a b", "/api/a#b",
                          "/api/a\\b", "/api/\t", "/api/\x7f", "/api/\xc2\x85", "/api/\xc2\xa0", "/api/\xe3\x80\x80",
                          "/api/\xe2\x80\xa8", "/metrics", "api/v1"}) {
    EXPECT_FALSE(clean_path(bad)) << bad;
  }
}

TEST(CleanPath, RefusesWhatARouterCouldDecodeIntoAnotherPath) {
  // A station's router may decode these before it splits the path, and so
  // reach a path outside the API, or one the rules were never asked about.
  for (const char* bad : {"/api/%2e%2e/admin", "/api/%2E%2E/admin", "/api/%2e./admin", "/api/.%2E/admin",
                          "/api/v1/%2e%2e%2fadmin", "/api/v1/%2E%2e%5cadmin", "/api/v1/carts%00", "/api/v1/carts%00.json",
                          "/api/v1/%0d%0aX-Evil:%201", "/api//admin", "/api/v1//carts", "/api/v1/%2f%2fcarts",
                          "/api/v1/a%5cb", "/api/v1/%7f"}) {
    EXPECT_FALSE(clean_path(bad)) << bad;
  }
  // A byte that cannot start a sequence hides none of the bytes after it.
  for (std::string_view bad : {std::string_view("/api/\xf0\r\nX"), std::string_view("/api/\xff\x00\x00a", 9),
                               std::string_view("/api/\xc3\x0a"), std::string_view("/api/\xe2\x80\x20")}) {
    EXPECT_FALSE(clean_path(bad)) << bad;
  }
  // Encoded text that decodes to nothing of the kind passes as it is, and
  // the query is the station's to read.
  for (const char* good : {"/api/v1/files/report%2Epdf", "/api/v1/shows/", "/api/v1/people/J%C3%BCrgen",
                           "/api/v1/search?q=%2e%2e", "/api/v1/search?q=a//b", "/api/v1/search?q=%00",
                           "/api/v1/x%2"}) {
    EXPECT_TRUE(clean_path(good)) << good;
  }
}

TEST(RequestBytes, RefusesABodyNestedDeeperThanAnyReaderGoes) {
  auto objects = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
    text += "1";
    return text + std::string(depth, '}');
  };
  EXPECT_EQ(request_bytes(objects(128), true), objects(128));
  EXPECT_EQ(request_bytes(objects(129), true), std::unexpected(std::string("the request body is not JSON")));
  const std::string deep = objects(300000);
  EXPECT_EQ(request_bytes(deep, true), std::unexpected(std::string("the request body is not JSON")));
  // Raw bytes are not read as JSON at all.
  EXPECT_EQ(request_bytes(deep, false), deep);
}

}  // namespace
}  // namespace tarnwell
