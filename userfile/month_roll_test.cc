// The roll-over of months: the rule by month index, and a run's roll-over
// against the clock and TZ.
#include "userfile/month_roll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "tests/unit_support.h"
#include "userfile/clock_testing.h"

namespace userfile {
namespace {

// The roll-over rule on its own, with the month indexes given: March 2026
// is (2026 - 1900) * 12 + 2 = 1514.
TEST(RollOfTest, ByMonthIndex) {
  struct Case {
    std::int16_t current;
    Roll roll;
  };
  const Case cases[] = {{1513, Roll::kKeep},
                        {1514, Roll::kKeep},
                        {1515, Roll::kMove},
                        {1516, Roll::kClear},
                        {1526, Roll::kClear}};
  for (const Case& c : cases) EXPECT_EQ(rollOf(1514, c.current), c.roll) << c.current;
}

// Times as the tests pin them, in Japan (TZ=JST-9) unless a case says.
constexpr std::int64_t kMar15_2026 = 1773543600;       // 2026-03-15 12:00
constexpr std::int64_t kMar31_235959 = 1774969199;     // 2026-03-31 23:59:59
constexpr std::int64_t kApr01_000000 = 1774969200;     // 2026-04-01 00:00:00
constexpr std::int64_t kApr10_2026 = 1775790000;       // 2026-04-10 12:00
constexpr std::int64_t kMay20_2026 = 1779246000;       // 2026-05-20 12:00
constexpr std::int64_t kJun10_2026 = 1781060400;       // 2026-06-10 12:00
constexpr std::int64_t kMar10_2027 = 1804647600;       // 2027-03-10 12:00
constexpr std::int64_t kDec31_2025_2330 = 1767191400;  // 2025-12-31 23:30
constexpr std::int64_t kJan01_2026_0030 = 1767195000;  // 2026-01-01 00:30
constexpr std::int64_t kFeb10_2026 = 1770692400;       // 2026-02-10 12:00

std::int64_t pinned_now = kApr10_2026;
std::int64_t pinnedClock() { return pinned_now; }

class MonthRollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pinned_now = kApr10_2026;
    setClockForTesting(pinnedClock);
  }
  void TearDown() override { setClockForTesting(nullptr); }

  unit::ScopedTz tz_{"JST-9"};
};

struct RollCase {
  const char* name;
  const char* tz;  // nullptr: TZ unset
  std::int64_t stamp;
  std::int64_t now;
  Roll roll;
};

void PrintTo(const RollCase& c, std::ostream* os) { *os << c.name; }

class RollMonthsTest : public MonthRollTest, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RollMonthsTest, OfTheStampInTheLocalMonth) {
  const RollCase& c = GetParam();
  unit::ScopedTz tz(c.tz);
  pinned_now = c.now;
  EXPECT_EQ(MonthRoll().of(static_cast<std::int32_t>(c.stamp)), c.roll);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, RollMonthsTest,
    ::testing::Values(
        RollCase{"MarchReadInApril", "JST-9", kMar15_2026, kApr10_2026, Roll::kMove},
        RollCase{"MarchReadInMay", "JST-9", kMar15_2026, kMay20_2026, Roll::kClear},
        RollCase{"MarchReadInJune", "JST-9", kMar15_2026, kJun10_2026, Roll::kClear},
        RollCase{"MarchReadInMarch", "JST-9", kMar15_2026, kMar31_235959, Roll::kKeep},
        RollCase{"MarchReadNextMarch", "JST-9", kMar15_2026, kMar10_2027, Roll::kClear},
        RollCase{"FutureStamp", "JST-9", kMay20_2026, kApr10_2026, Roll::kKeep},
        RollCase{"FarFutureStamp", "JST-9", kMar10_2027, kApr10_2026, Roll::kKeep},
        RollCase{"DecemberReadInJanuary", "JST-9", kDec31_2025_2330, kJan01_2026_0030, Roll::kMove},
        RollCase{"DecemberReadInFebruary", "JST-9", kDec31_2025_2330, kFeb10_2026, Roll::kClear},
        // One second apart across local midnight; in UTC both lie in March.
        RollCase{"LocalMonthBoundary", "JST-9", kMar31_235959, kApr01_000000, Roll::kMove},
        RollCase{"UnsetTzIsJapan", nullptr, kMar31_235959, kApr01_000000, Roll::kMove},
        // Nine hours west of UTC the same two moments are both March 31.
        RollCase{"SameMomentsInEst", "EST5", kMar31_235959, kApr01_000000, Roll::kKeep},
        RollCase{"ZeroStampIsLongAgo", "JST-9", 0, kApr10_2026, Roll::kClear}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return info.param.name; });

// A run's roll-over reads TZ and the clock once, when it is made: a change
// of either afterwards is for the next run.
TEST_F(MonthRollTest, LooksUpTheMonthOnce) {
  pinned_now = kApr01_000000;
  MonthRoll run;
  EXPECT_EQ(run.time(), kApr01_000000);
  EXPECT_EQ(run.of(static_cast<std::int32_t>(kMar31_235959)), Roll::kMove);
  unit::setEnv("TZ", "EST5");
  pinned_now = kJun10_2026;
  EXPECT_EQ(run.of(static_cast<std::int32_t>(kMar31_235959)), Roll::kMove);
  EXPECT_EQ(run.of(static_cast<std::int32_t>(kApr10_2026)), Roll::kKeep);
  EXPECT_EQ(run.time(), kApr01_000000);
  MonthRoll next_run;
  EXPECT_EQ(next_run.of(static_cast<std::int32_t>(kMar31_235959)), Roll::kClear);
  EXPECT_EQ(next_run.of(static_cast<std::int32_t>(kMay20_2026)), Roll::kMove);
  EXPECT_EQ(next_run.of(static_cast<std::int32_t>(kJun10_2026)), Roll::kKeep);
}

}  // namespace
}  // namespace userfile
