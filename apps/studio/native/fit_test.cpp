#include "fit.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

struct FitCase {
  Size outer;
  Size work_area;
  bool maximize;
};

// Names the case in test listings.
void PrintTo(const FitCase& c, std::ostream* out) {
  *out << c.outer.width << "x" << c.outer.height << " on " << c.work_area.width << "x" << c.work_area.height;
}

class FitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitTest, MaximizesOnlyWhenTheWindowSpillsOver) {
  const auto& c = GetParam();
  EXPECT_EQ(should_maximize(c.outer, c.work_area), c.maximize);
}

INSTANTIATE_TEST_SUITE_P(Screens, FitTest,
                         testing::Values(
                             // A laptop screen with a panel: too small in both directions.
                             FitCase{{1440, 900}, {1366, 728}, true},
                             // A full HD screen with a panel: the window fits.
                             FitCase{{1440, 900}, {1920, 1050}, false},
                             // Exactly as wide as the work area still fits: the test is strictly larger.
                             FitCase{{1440, 900}, {1440, 1000}, false},
                             // Wide enough but one pixel too short.
                             FitCase{{1440, 900}, {2560, 899}, true},
                             // Tall enough but one pixel too narrow.
                             FitCase{{1440, 900}, {1439, 1400}, true}));

}  // namespace
}  // namespace tarnwell
