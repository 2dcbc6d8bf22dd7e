#include "version_query.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwell {
namespace {

struct Case {
  std::vector<const char*> args;  // after the program's name
  bool asks;
};

// Names the case in test listings; bytes that are not text are shown as escapes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << "[";
  for (const char* arg : c.args) {
    *out << " ";
    for (const char* p = arg; *p; ++p) {
      auto byte = static_cast<unsigned char>(*p);
      if (byte >= 0x20 && byte < 0x7f) *out << *p;
      else *out << "\\x" << std::hex << int(byte) << std::dec;
    }
  }
  *out << " ]";
}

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
