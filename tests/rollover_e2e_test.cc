// The monthly roll-over as the report shows it, with the clock pinned:
// a record stamped last month ranks its month's counters as last month's,
// one stamped earlier ranks nothing for either month, and local time under
// TZ (Japan when unset or malformed) decides where a month ends, to the
// hour, for TZ values of every odd shape. A clock that cannot be read
// ends the run before a record is read, with its reason and status 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "tests/harness.h"
#include "tests/board_fixtures.h"
#include "tests/expected_text.h"

namespace {

using harness::BoardDir;
using harness::expectResult;
using fixtures::counts;
using fixtures::userWith;

using harness::progress;
using harness::report;
using harness::row;

using harness::utcSeconds;

// What the roll-over does to a record's two monthly blocks.
enum class Outcome {
  kKept,     // the stamp lies in the current month, or later
  kMoved,    // the previous month: this month's counters become last month's
  kCleared,  // two or more months back: both months are zero
};

struct RollCase {
  const char* name;
  std::int64_t now;
  std::int64_t stamp;
  const char* tz;  // nullptr: TZ unset
  Outcome outcome;
};

void PrintTo(const RollCase& c, std::ostream* os) { *os << c.name; }

class Rollover : public ::testing::TestWithParam<RollCase> {};

// Record 1 holds message writes 7 this month, 3 last month, 20 in all, and
// mail received 70, 30 and 200; record 0 is all zero.
TEST_P(Rollover, ShowsInTheReport) {
  const RollCase& c = GetParam();
  board::User sysop;
  sysop.counters_stamp = static_cast<std::int32_t>(c.stamp);
  board::User u;
  u.handle = "Roller";
  u.counters_stamp = static_cast<std::int32_t>(c.stamp);
  u.this_month.counters[0] = 7;
  u.last_month.counters[0] = 3;
  u.total.counters[0] = 20;
  u.this_month.counters[8] = 70;
  u.last_month.counters[8] = 30;
  u.total.counters[8] = 200;
  board::Board b;
  b.users = {sysop, u};
  harness::BoardDir dir;
  dir.writeBoard(b);

  // The value each command line shows for record 1; "" for no row.
  struct Expected {
    const char* category;
    const char* period;
    const char* value;
  };
  std::vector<Expected> expected;
  switch (c.outcome) {
    case Outcome::kKept:
      expected = {
          {"w", "-m", "7"}, {"w", "-l", "3"}, {"w", "-a", "13"}, {"w", "-t", "20"}, {"r", "-l", "30"}};
      break;
    case Outcome::kMoved:
      expected = {{"w", "-m", ""}, {"w", "-l", "7"}, {"w", "-a", "20"}, {"w", "-t", "20"}, {"r", "-l", "70"}};
      break;
    case Outcome::kCleared:
      expected = {{"w", "-m", ""}, {"w", "-l", ""}, {"w", "-a", "20"}, {"w", "-t", "20"}, {"r", "-l", ""}};
      break;
  }
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.category) + " " + e.period);
    harness::Run run;
    run.args = {e.category, e.period};
    run.fake_time = "@" + std::to_string(c.now);
    if (c.tz != nullptr) run.env.push_back(std::string("TZ=") + c.tz);
    harness::Result r = dir.run(run);
    std::string value = e.value;
    std::vector<std::string> rows;
    if (!value.empty()) rows.push_back(row(1, value, "KT000001", "Roller"));
    EXPECT_EQ(r.out, report(rows, value.empty() ? "0" : value));
    EXPECT_EQ(r.err, progress(2));
    EXPECT_EQ(r.status, 0);
  }
}

// Mid-May 2026 in Japan.
const std::int64_t kMay = utcSeconds(2026, 5, 15, 3, 0);
// 31 March 2026 23:30 UTC: 1 April 08:30 in Japan, 31 March 18:30 in New
// York, whose daylight saving starts on the first Sunday of April (5 April).
const std::int64_t kMarchEnd = utcSeconds(2026, 3, 31, 23, 30);
const std::int64_t kMidMarch = utcSeconds(2026, 3, 15, 3, 0);

INSTANTIATE_TEST_SUITE_P(
    Stamps, Rollover,
    ::testing::Values(
        // Japan, TZ unset.
        RollCase{"ThisMonth", kMay, utcSeconds(2026, 5, 2, 3, 0), nullptr, Outcome::kKept},
        RollCase{"ThisMonthFirstHour", kMay, utcSeconds(2026, 4, 30, 15, 0), nullptr, Outcome::kKept},
        RollCase{"LastMonth", kMay, utcSeconds(2026, 4, 20, 3, 0), nullptr, Outcome::kMoved},
        RollCase{"LastMonthLastMinute", kMay, utcSeconds(2026, 4, 30, 14, 59), nullptr, Outcome::kMoved},
        RollCase{"TwoMonthsBack", kMay, utcSeconds(2026, 3, 20, 3, 0), nullptr, Outcome::kCleared},
        RollCase{"ElevenMonthsBack", kMay, utcSeconds(2025, 6, 20, 3, 0), nullptr, Outcome::kCleared},
        RollCase{"AYearBack", kMay, utcSeconds(2025, 5, 20, 3, 0), nullptr, Outcome::kCleared},
        RollCase{"AYearAndAMonthBack", kMay, utcSeconds(2025, 4, 20, 3, 0), nullptr, Outcome::kCleared},
        RollCase{"NextMonth", kMay, utcSeconds(2026, 6, 10, 3, 0), nullptr, Outcome::kKept},
        RollCase{"NextYearSameMonth", kMay, utcSeconds(2027, 5, 10, 3, 0), nullptr, Outcome::kKept},
        RollCase{"NextYearMonthBefore", kMay, utcSeconds(2027, 4, 10, 3, 0), nullptr, Outcome::kKept},
        RollCase{"Year2038", kMay, INT32_MAX, nullptr, Outcome::kKept},
        RollCase{"Epoch", kMay, 0, nullptr, Outcome::kCleared},
        RollCase{"Before1970", kMay, -1, nullptr, Outcome::kCleared},
        RollCase{"Year1901", kMay, INT32_MIN, nullptr, Outcome::kCleared},
        // Across the turn of the year.
        RollCase{"JanuaryStampDecember", utcSeconds(2026, 1, 10, 3, 0), utcSeconds(2025, 12, 20, 3, 0),
                 nullptr, Outcome::kMoved},
        RollCase{"JanuaryStampNovember", utcSeconds(2026, 1, 10, 3, 0), utcSeconds(2025, 11, 20, 3, 0),
                 nullptr, Outcome::kCleared},
        RollCase{"JanuaryStampJanuaryBefore", utcSeconds(2026, 1, 10, 3, 0), utcSeconds(2025, 1, 20, 3, 0),
                 nullptr, Outcome::kCleared},
        RollCase{"DecemberStampJanuary", utcSeconds(2025, 12, 20, 3, 0), utcSeconds(2026, 1, 5, 3, 0),
                 nullptr, Outcome::kKept},
        // 31 December 16:00 UTC is New Year's Day in Japan, still 31
        // December in New York.
        RollCase{"NewYearStampJapan", utcSeconds(2026, 1, 10, 3, 0), utcSeconds(2025, 12, 31, 16, 0), nullptr,
                 Outcome::kKept},
        RollCase{"NewYearStampNewYork", utcSeconds(2026, 1, 10, 3, 0), utcSeconds(2025, 12, 31, 16, 0),
                 "EST5EDT", Outcome::kMoved},
        RollCase{"NewYearNowJapan", utcSeconds(2025, 12, 31, 15, 30), utcSeconds(2025, 12, 15, 3, 0), nullptr,
                 Outcome::kMoved},
        RollCase{"NewYearNowNewYork", utcSeconds(2025, 12, 31, 15, 30), utcSeconds(2025, 12, 15, 3, 0),
                 "EST5EDT", Outcome::kKept},
        // The end of March under different TZ values: April in Japan, March
        // west of UTC.
        RollCase{"MarchEndUnset", kMarchEnd, kMidMarch, nullptr, Outcome::kMoved},
        RollCase{"MarchEndJst", kMarchEnd, kMidMarch, "JST-9", Outcome::kMoved},
        RollCase{"MarchEndEst5Edt", kMarchEnd, kMidMarch, "EST5EDT", Outcome::kKept},
        RollCase{"MarchEndEst5", kMarchEnd, kMidMarch, "EST5", Outcome::kKept},
        RollCase{"MarchEndLowerCase", kMarchEnd, kMidMarch, "est5edt", Outcome::kKept},
        RollCase{"MarchEndPlusSign", kMarchEnd, kMidMarch, "EST+5", Outcome::kKept},
        RollCase{"MarchEndEastOfUtc", kMarchEnd, kMidMarch, "ABC-5", Outcome::kMoved},
        RollCase{"MarchEndUtc", kMarchEnd, kMidMarch, "UTC0", Outcome::kKept},
        RollCase{"MarchEnd24Hours", kMarchEnd, kMidMarch, "ABC24", Outcome::kKept},
        // Malformed TZ values: Japan.
        RollCase{"MalformedEmpty", kMarchEnd, kMidMarch, "", Outcome::kMoved},
        RollCase{"MalformedShort", kMarchEnd, kMidMarch, "EST", Outcome::kMoved},
        RollCase{"MalformedDigitFirst", kMarchEnd, kMidMarch, "1ST5", Outcome::kMoved},
        RollCase{"MalformedDigitThird", kMarchEnd, kMidMarch, "ES5T", Outcome::kMoved},
        RollCase{"MalformedLetterFourth", kMarchEnd, kMidMarch, "ESTX5", Outcome::kMoved},
        RollCase{"MalformedSignAlone", kMarchEnd, kMidMarch, "EST+", Outcome::kMoved},
        RollCase{"MalformedSignThenLetter", kMarchEnd, kMidMarch, "EST-X", Outcome::kMoved},
        RollCase{"MalformedTooManyHours", kMarchEnd, kMidMarch, "EST25", Outcome::kMoved},
        RollCase{"MalformedPosixName", kMarchEnd, kMidMarch, ":America/New_York", Outcome::kMoved},
        // The stamp near the month's end: April in Japan, March in New York.
        RollCase{"StampMarchEndJapan", utcSeconds(2026, 4, 15, 3, 0), utcSeconds(2026, 3, 31, 23, 0), nullptr,
                 Outcome::kKept},
        RollCase{"StampMarchEndNewYork", utcSeconds(2026, 4, 15, 3, 0), utcSeconds(2026, 3, 31, 23, 0),
                 "EST5EDT", Outcome::kMoved},
        // Daylight saving in New York: 1 May 04:30 UTC is 00:30 on 1 May
        // in daylight time, 23:30 on 30 April in standard time.
        RollCase{"MayDaylight", utcSeconds(2026, 5, 1, 4, 30), utcSeconds(2026, 4, 15, 3, 0), "EST5EDT",
                 Outcome::kMoved},
        RollCase{"MayStandard", utcSeconds(2026, 5, 1, 4, 30), utcSeconds(2026, 4, 15, 3, 0), "EST5",
                 Outcome::kKept},
        // Daylight saving starts on the first Sunday of April: on 1 April
        // 04:30 UTC New York is still on standard time, 31 March 23:30.
        RollCase{"AprilBeforeDaylight", utcSeconds(2026, 4, 1, 4, 30), kMidMarch, "EST5EDT", Outcome::kKept},
        RollCase{"OctoberDaylight", utcSeconds(2026, 10, 1, 4, 30), utcSeconds(2026, 9, 15, 3, 0), "EST5EDT",
                 Outcome::kMoved},
        // It ends on the last Sunday of October (25 October 2026): on
        // 1 November 04:30 UTC New York is on standard time, 31 October 23:30.
        RollCase{"NovemberAfterDaylight", utcSeconds(2026, 11, 1, 4, 30), utcSeconds(2026, 10, 15, 3, 0),
                 "EST5EDT", Outcome::kKept}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// TZ. The clock stands at 2026-07-15 12:00 UTC, in July in every zone TZ can
// name. Record i (1 to 53) is stamped k = i - 27 hours after 2026-07-01
// 00:00 UTC and holds 1000 - i messages this month. Its local month is July,
// so it keeps its count for -m, exactly when k >= W - D, W being the zone's
// hours west of UTC and D 1 with daylight saving (in force in July);
// otherwise it is June, the count moves to last month and the row goes.

constexpr char kJulyTime[] = "@2026-07-15 12:00:00";
constexpr std::int32_t kJulyFirst = 1782864000;  // 2026-07-01 00:00:00 UTC
constexpr int kHourRecords = 53;

board::Board hourBoard() {
  board::Board b;
  b.users.push_back(userWith("SYSOP"));
  b.users.back().counters_stamp = kJulyFirst + 14 * 86400;
  for (int i = 1; i <= kHourRecords; ++i) {
    char handle[8];
    std::snprintf(handle, sizeof handle, "h%+03d", i - 27);
    board::User user = userWith(handle, {.total = counts(2000, 0), .this_month = counts(1000 - i, 0)});
    user.counters_stamp = kJulyFirst + (i - 27) * 3600;
    b.users.push_back(user);
  }
  return b;
}

// The report when the hours from cut on stay in July.
std::string hourReport(int cut) {
  std::vector<std::string> rows;
  std::int64_t total = 0;
  for (int i = 1; i <= kHourRecords; ++i) {
    if (i - 27 < cut) continue;
    char id[16], handle[8];
    std::snprintf(id, sizeof id, "KT%06d", i);
    std::snprintf(handle, sizeof handle, "h%+03d", i - 27);
    rows.push_back(
        expected::row(static_cast<std::int64_t>(rows.size() + 1), std::to_string(1000 - i), id, handle));
    total += 1000 - i;
  }
  return expected::report(rows, std::to_string(total));
}

struct ZoneCase {
  const char* name;
  bool set;
  std::string tz;
  int cut;  // hours west of UTC, less one with daylight saving; -9 for JST
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class TimeZoneValue : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(TimeZoneValue, PlacesTheMonthBoundary) {
  const ZoneCase& c = GetParam();
  BoardDir dir;
  dir.writeBoard(hourBoard());
  harness::Run run;
  run.args = {"w", "-m"};
  run.fake_time = kJulyTime;
  if (c.set) run.env = {"TZ=" + c.tz};
  expectResult(dir.run(run), hourReport(c.cut), harness::progress(kHourRecords + 1), 0);
}

constexpr std::size_t kLong = 100000;

INSTANTIATE_TEST_SUITE_P(
    Robustness, TimeZoneValue,
    ::testing::Values(ZoneCase{"Unset", false, "", -9}, ZoneCase{"Empty", true, "", -9},
                      ZoneCase{"Eastern", true, "EST5", 5}, ZoneCase{"EasternDaylight", true, "EST5EDT", 4},
                      ZoneCase{"LongTextAfterDaylight", true, "EST5EDT" + std::string(kLong, 'x'), 4},
                      ZoneCase{"LongLeadingZeros", true, "EST" + std::string(kLong, '0') + "5", 5},
                      ZoneCase{"LongDigits", true, "EST" + std::string(kLong, '9'), -9},
                      ZoneCase{"LongLetters", true, std::string(kLong, 'A'), -9},
                      ZoneCase{"Hours24", true, "EST24", 24}, ZoneCase{"Hours24East", true, "XYZ-24", -24},
                      ZoneCase{"Hours24Daylight", true, "EST+24EDT", 23},
                      ZoneCase{"Hours25", true, "EST25", -9}, ZoneCase{"Hours25East", true, "EST-25", -9},
                      ZoneCase{"HoursWrapIn16Bits", true, "EST65541", -9},
                      ZoneCase{"HoursWrapIn32Bits", true, "EST4294967301", -9},
                      ZoneCase{"HugeHoursDaylight", true, "EST99999999999999999999EDT", -9},
                      ZoneCase{"PlusHours", true, "EST+5", 5}, ZoneCase{"MinusHours", true, "CET-1", -1},
                      ZoneCase{"MinusOnly", true, "EST-", -9}, ZoneCase{"PlusOnly", true, "EST+", -9},
                      ZoneCase{"MinusThenLetters", true, "EST-EDT", -9},
                      ZoneCase{"TwoSigns", true, "EST--5", -9}, ZoneCase{"SignThenBlank", true, "EST+ 5", -9},
                      ZoneCase{"TwoLettersAfter", true, "EST5ED", 5},
                      ZoneCase{"LowerCase", true, "est5edt", 4}, ZoneCase{"LowerCaseEast", true, "cet-1", -1},
                      ZoneCase{"MixedCase", true, "eSt5eDt", 4}, ZoneCase{"LowerCaseZero", true, "utc0", 0}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// time() failing (EOVERFLOW, as where time is 32 bits after 2038), through
// the preloaded fault library: its one call gives the months.

TEST(UnreadableClock, EndsTheRunWithTheReason) {
  KORVEN_SKIP_ON_WINDOWS("the clock fails through a library preloaded into a POSIX program");
  BoardDir dir;
  dir.writeBoard(fixtures::smallBoard());
  const std::vector<std::string> runs[] = {{"w", "-l"},     {"w", "-t"},
                                           {"--all", "-m"}, {"--json", "--all", "-t"},
                                           {"--check"},     {"--json", "--check"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(testing::Message() << args.front() << " " << args.back());
    harness::Run run;
    run.args = args;
    run.env = {std::string("LD_PRELOAD=") + KORVEN_FAULT_SHIM, "KORVEN_FAULT_CALL=time:1:EOVERFLOW",
               "ASAN_OPTIONS=verify_asan_link_order=0"};
    expectResult(dir.run(run), "",
                 "korven: cannot read the clock: " + std::string(std::strerror(EOVERFLOW)) + "\r\n", 1);
  }
}

}  // namespace
