#include "version_query.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwell {
namespace {

struct Case {
  std::vector<const char*> args;  // after the program's name
  bool asks;
};

class VersionQueryTest : public testing::TestWithParam<Case> {};

TEST_P(VersionQueryTest, OnlyTheExactWordsCount) {
  std::vector<const char*> argv{"tarnwell-studio"};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  EXPECT_EQ(asks_version(static_cast<int>(argv.size()), argv.data()), GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(Arguments, VersionQueryTest,
                         testing::Values(Case{{}, false}, Case{{"--version"}, true}, Case{{"-V"}, true},
                                         Case{{"--gapplication-service", "x", "-V"}, true},
                                         Case{{"--Version"}, false}, Case{{"-v"}, false},
                                         Case{{"--version="}, false}, Case{{" -V"}, false},
                                         // Bytes that are not valid text neither match nor stop the scan.
                                         Case{{"\xff\xfe", "--version"}, true}, Case{{"\xc3\x28"}, false}));

}  // namespace
}  // namespace tarnwell
