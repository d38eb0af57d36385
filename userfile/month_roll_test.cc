// The roll-over rule by month index.
#include "userfile/month_roll.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace userfile {
namespace {

// The roll-over rule on its own, with the month indexes given: March 2026
// is (2026 - 1900) * 12 + 2 = 1514.
TEST(RollOfTest, ByMonthIndex) {
  struct Case {
    std::int16_t current;
    Roll roll;
  };
  const Case cases[] = {{1513, Roll::kKeep}, {1514, Roll::kKeep},
                        {1515, Roll::kMove}, {1516, Roll::kClear},
                        {1526, Roll::kClear}};
  for (const Case& c : cases) EXPECT_EQ(rollOf(1514, c.current), c.roll) << c.current;
}

}  // namespace
}  // namespace userfile
