#include "support/time_value.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/case_name.h"
#include "tests/unit_support.h"

namespace support {
namespace {

// Held as 64-bit values so that tables and lists mixing them with other stamps have one element
// type, and sums near the limits do not overflow.
constexpr std::int64_t kInt32Min = INT32_MIN;
constexpr std::int64_t kInt32Max = INT32_MAX;

// ---------------------------------------------------------------- durations

struct DurationCase {
  std::int64_t count;
  const char* text;
};

class FormatDurationTest : public testing::TestWithParam<DurationCase> {};

// The text, and what writeDuration writes: no byte past its length.
TEST_P(FormatDurationTest, RendersHoursMinutesSeconds) {
  const DurationCase& c = GetParam();
  EXPECT_EQ(durationText(c.count), c.text);
  char out[kMostDurationBytes + 1];
  std::fill(std::begin(out), std::end(out), '#');
  std::size_t length = writeDuration(c.count, out);
  EXPECT_EQ(std::string(out, length), c.text);
  EXPECT_EQ(out[length], '#');
}

// 754 is 12 * 60 + 34, hence 00:12:34. The sign goes in front of the whole text and the parts are
// those of the magnitude, so -61 gives -00:01:01. INT64_MIN is the hard case: its magnitude does
// not fit in 64 signed bits, and its text must end one second beyond that of INT64_MAX, in 08
// rather than 07.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDurationTest,
    testing::Values(
        DurationCase{0, "00:00:00"}, DurationCase{59, "00:00:59"}, DurationCase{60, "00:01:00"},
        DurationCase{3599, "00:59:59"}, DurationCase{3600, "01:00:00"}, DurationCase{754, "00:12:34"},
        DurationCase{-61, "-00:01:01"}, DurationCase{-1, "-00:00:01"}, DurationCase{-3600, "-01:00:00"},
        DurationCase{36000, "10:00:00"}, DurationCase{360000, "100:00:00"},
        // Hour counts beyond 32767 are shown whole.
        DurationCase{32767 * 3600 + 3599, "32767:59:59"}, DurationCase{32768 * 3600, "32768:00:00"},
        DurationCase{-32769 * 3600 - 1, "-32769:00:01"}, DurationCase{kInt32Max, "596523:14:07"},
        DurationCase{kInt32Min, "-596523:14:08"}, DurationCase{INT64_MAX, "2562047788015215:30:07"},
        DurationCase{INT64_MIN, "-2562047788015215:30:08"}),
    [](const testing::TestParamInfo<DurationCase>& info) {
      // Test names within a suite must be unique, and 3600 and -3600 differ only in the sign of
      // their text, so the sign is turned into a word. Reading text[0] relies on no case having an
      // empty text.
      std::string_view text = info.param.text;
      return text[0] == '-' ? "Minus" + unit::caseName(text.substr(1)) : unit::caseName(text);
    });

// ---------------------------------------------------------------- TZ values

struct ZoneCase {
  const char* tz;  // nullptr: unset
  // Seconds to subtract from UTC to get standard time: EST5 is 18000, JST-9 is -32400.
  std::int32_t west_seconds;
  bool daylight;
};

// The null test has to come first, since a std::string cannot be built from a null pointer.
std::string zoneName(const char* tz) { return tz == nullptr ? "(unset)" : "\"" + std::string(tz) + "\""; }

class ParseTimeZoneTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(ParseTimeZoneTest, ReadsLettersHoursAndDaylight) {
  const ZoneCase& c = GetParam();
  TimeZone zone = parseTimeZone(c.tz);
  EXPECT_EQ(zone.west_seconds, c.west_seconds) << zoneName(c.tz);
  EXPECT_EQ(zone.daylight, c.daylight) << zoneName(c.tz);
}

// Doubles as the fallback: a value that is unset or cannot be read gives this offset, without
// daylight saving.
constexpr std::int32_t kJst = -9 * 3600;

// A bad value is rejected whole, with nothing kept of its readable part: EST-25EDT loses its
// daylight letters along with its hours. The long digit strings show that the number is judged by
// its value, not its length: 25 behind many zeros is still over the limit of 24, and a number too
// big for an integer must not wrap into range.
INSTANTIATE_TEST_SUITE_P(Malformed, ParseTimeZoneTest,
                         testing::Values(ZoneCase{nullptr, kJst, false}, ZoneCase{"", kJst, false},
                                         ZoneCase{"E", kJst, false}, ZoneCase{"ES", kJst, false},
                                         ZoneCase{"EST", kJst, false}, ZoneCase{"EDT", kJst, false},
                                         ZoneCase{"E5T5", kJst, false}, ZoneCase{"5EST5", kJst, false},
                                         ZoneCase{"ES 5", kJst, false}, ZoneCase{"\xC9ST5", kJst, false},
                                         ZoneCase{"\x82\x60ST5", kJst, false}, ZoneCase{"EST+x", kJst, false},
                                         ZoneCase{"EST-x", kJst, false}, ZoneCase{"ESTx5", kJst, false},
                                         ZoneCase{"EST 5", kJst, false}, ZoneCase{"EST-", kJst, false},
                                         ZoneCase{"EST+", kJst, false}, ZoneCase{"EST+-5", kJst, false},
                                         ZoneCase{"ESTEDT", kJst, false}, ZoneCase{"EST25", kJst, false},
                                         ZoneCase{"EST-25EDT", kJst, false}, ZoneCase{"EST+99", kJst, false},
                                         ZoneCase{"EST100", kJst, false},
                                         ZoneCase{"EST99999999999999999999999999", kJst, false},
                                         ZoneCase{"EST00000000000000000000025EDT", kJst, false}),
                         unit::IndexedBy<&ZoneCase::tz>());

// The limit of 24 hours is itself allowed in both directions, a plus sign means the same as no
// sign, and leading zeros do not count. Three letters are enough for daylight saving whatever
// follows them, so EST5EDTX has it while EST5ED does not.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, ParseTimeZoneTest,
    testing::Values(ZoneCase{"EST5", 5 * 3600, false}, ZoneCase{"EST5EDT", 5 * 3600, true},
                    ZoneCase{"JST-9", kJst, false}, ZoneCase{"EST+5EDT", 5 * 3600, true},
                    ZoneCase{"EST+5", 5 * 3600, false}, ZoneCase{"est5edt", 5 * 3600, true},
                    ZoneCase{"eSt5EdT", 5 * 3600, true}, ZoneCase{"PST8PDT", 8 * 3600, true},
                    ZoneCase{"CET-1", -3600, false}, ZoneCase{"CET-1CES", -3600, true},
                    ZoneCase{"JST-9XYZ", kJst, true}, ZoneCase{"UTC0", 0, false},
                    ZoneCase{"GMT0BST", 0, true}, ZoneCase{"GMT-0", 0, false},
                    ZoneCase{"EST24", 24 * 3600, false}, ZoneCase{"EST-24EDT", -24 * 3600, true},
                    ZoneCase{"EST05", 5 * 3600, false}, ZoneCase{"NZS-12NZD", -12 * 3600, true},
                    ZoneCase{"EST0000000000000000000000005EDT", 5 * 3600, true},
                    ZoneCase{"EST-0000000000000000000000000009", kJst, false},
                    // The letters after the hours count only when all three are letters.
                    ZoneCase{"EST5ED", 5 * 3600, false}, ZoneCase{"EST5E1T", 5 * 3600, false},
                    ZoneCase{"EST5 EDT", 5 * 3600, false}, ZoneCase{"EST5EDTX", 5 * 3600, true},
                    ZoneCase{"EST5x", 5 * 3600, false},
                    // A POSIX rule after the letters is not read: the 1980s rule applies.
                    ZoneCase{"EST5EDT,M3.2.0,M11.1.0", 5 * 3600, true},
                    // Only whole hours: the minutes are not read.
                    ZoneCase{"IST-5:30", -5 * 3600, false}),
    unit::IndexedBy<&ZoneCase::tz>());

// ---------------------------------------------------------------- local time

// Sets TZ for the test and puts back the value it had, for this process and
// for the C library.
class TzTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied, because the text getenv points to may change or go away once TZ is set again.
    if (tz != nullptr) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      unit::setEnv("TZ", saved_->c_str());
    } else {
      unit::unsetEnv("TZ");
    }
    // The C library keeps its own reading of TZ, so restoring the variable alone would leave later
    // tests with the old zone.
    tzset();
  }

  // The month index of stamp in the zone that TZ describes now.
  static std::int16_t monthIndexUnderTz(std::int64_t stamp) {
    // Reads the environment afresh on each call, so the answer follows the latest setTz; an unset
    // TZ arrives as the null pointer that parseTimeZone accepts.
    return monthIndex(stamp, parseTimeZone(std::getenv("TZ")));
  }

  static void setTz(const char* tz) {
    if (tz == nullptr) {
      unit::unsetEnv("TZ");
    } else {
      unit::setEnv("TZ", tz);
    }
    // Needed before localtime_r, which POSIX does not require to look at TZ again by itself.
    tzset();
  }

#if !defined(_WIN32)
  // The C library applies a POSIX rule to the years before 1970 with the
  // switch dates of 1970, so those stamps are asked of it 400 years later,
  // where the calendar, weekdays included, is the same.
  static constexpr std::int64_t k400Years = 146097 * std::int64_t{86400};
  // 31536000, which is 1971-01-01 00:00 UTC, as 1970 has 365 days.
  static constexpr std::int64_t kStartOf1971 = 365 * 86400;

  // The C library's local time of stamp under the POSIX rule now in TZ.
  static std::tm libraryLocalTime(std::int64_t stamp) {
    // The shift of 146097 days is exactly 20871 weeks, so Sundays stay Sundays and the switch
    // dates match. Under UTC0, stamp -1 is asked as 12622780799, in 2369; tm_year comes back as
    // 469 and is reduced to 69.
    bool shifted = stamp < kStartOf1971;
    std::time_t t = static_cast<std::time_t>(shifted ? stamp + k400Years : stamp);
    std::tm local{};
    // An EXPECT rather than an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_NE(localtime_r(&t, &local), nullptr) << stamp;
    if (shifted) local.tm_year -= 400;
    return local;
  }

  // The C library's stamp of local midnight starting day 1 of month
  // (0 to 11) under the POSIX rule now in TZ.
  static std::int64_t libraryMonthStart(int year, int month) {
    bool shifted = year < 1971;
    std::tm local{};
    local.tm_year = (shifted ? year + 400 : year) - 1900;
    local.tm_mon = month;
    local.tm_mday = 1;
    // Lets mktime decide from the rule whether daylight saving holds. With 0, midnight on 1 July
    // in the Eastern zone would be taken as standard time and the stamp would be an hour late.
    local.tm_isdst = -1;
    std::int64_t start = static_cast<std::int64_t>(std::mktime(&local));
    return shifted ? start - k400Years : start;
  }
#endif

 private:
  // Empty when TZ was unset at the start, which differs from TZ set to an empty text.
  std::optional<std::string> saved_;
};

using MonthIndexTest = TzTest;

TEST_F(MonthIndexTest, HandWorkedStamps) {
  struct Case {
    const char* tz;
    std::int64_t stamp;
    // Months since January 1900: (year - 1900) * 12 plus the month from 0, so January 1970 is 840.
    int index;
  };
  // The rows pair the last second of a month with the first of the next. October 1970 begins at
  // 04:00 UTC in the Eastern zone, 273 * 86400 + 14400 = 23601600, but November at 05:00 UTC, 304
  // * 86400 + 18000 = 26283600, because daylight saving ended in between.
  const Case cases[] = {
      {nullptr, 0, 70 * 12},                // 1970-01-01 09:00 JST
      {nullptr, 2645999, 70 * 12},          // 1970-01-31 23:59:59 JST
      {nullptr, 2646000, 70 * 12 + 1},      // 1970-02-01 00:00 JST
      {"JUNK", 2646000, 70 * 12 + 1},       // malformed: JST too
      {"EST5EDT", -1, 69 * 12 + 11},        // 1969-12-31 18:59:59 EST
      {"EST5EDT", 17999, 69 * 12 + 11},     // 1969-12-31 23:59:59 EST
      {"EST5EDT", 18000, 70 * 12},          // 1970-01-01 00:00 EST
      {"EST5EDT", 23601599, 70 * 12 + 8},   // 1970-09-30 23:59:59 EDT
      {"EST5EDT", 23601600, 70 * 12 + 9},   // 1970-10-01 00:00 EDT
      {"EST5EDT", 26283599, 70 * 12 + 9},   // 1970-10-31 23:59:59 EST
      {"EST5EDT", 26283600, 70 * 12 + 10},  // 1970-11-01 00:00 EST
      {nullptr, kInt32Min, 1 * 12 + 11},    // 1901-12-14 05:45:52 JST
      {"EST5EDT", kInt32Min, 1 * 12 + 11},  // 1901-12-13 15:45:52 EST
      {nullptr, kInt32Max, 138 * 12},       // 2038-01-19 12:14:07 JST
  };
  for (const Case& c : cases) {
    setTz(c.tz);
    EXPECT_EQ(monthIndexUnderTz(c.stamp), c.index) << zoneName(c.tz) << " at " << c.stamp;
  }
}

// The months of many stamps, asked in any order and across month and
// daylight-saving boundaries, are those of monthIndex; a range of stamps
// kept for one month never answers for a stamp of another.
TEST(StampMonthsTest, AgreeWithMonthIndex) {
  // The last two zones take the offset to its limits of 24 hours east and west, one of them with
  // daylight saving.
  const TimeZone zones[] = {kJapanStandardTime, parseTimeZone("EST5EDT"), parseTimeZone("XYZ-24"),
                            parseTimeZone("EST24EDT")};
  // A fixed seed makes each run ask for the same stamps, so a failure can be repeated. The state
  // carries over from zone to zone, and the unsigned product wraps by definition.
  std::uint32_t state = 7;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (const TimeZone& zone : zones) {
    StampMonths months(zone);
    EXPECT_EQ(months.zone(), zone);
    // Runs of nearby stamps, as a board's records give them, with jumps.
    std::int64_t stamp = 1767225600;  // 2026-01-01 00:00 UTC
    for (int i = 0; i < 20000; ++i) {
      if (next() % 50 == 0) {
        // The jump may land anywhere in the signed 32-bit range, before 1970 included; the
        // following small steps go on from there.
        stamp = static_cast<std::int64_t>(static_cast<std::int32_t>(next()));
      } else {
        // Widened before the subtraction, which would wrap in unsigned arithmetic. Steps stay
        // within -3000 and 4199 seconds, so stamps mostly drift forward but also go back over a
        // boundary just crossed.
        stamp += static_cast<std::int64_t>(next() % 7200) - 3000;
      }
      // Stops at the first mismatch instead of reporting thousands.
      ASSERT_EQ(months.monthOf(stamp), monthIndex(stamp, zone)) << "stamp " << stamp;
    }
    for (std::int64_t edge : {kInt32Min, kInt32Max, std::int64_t{0}, std::int64_t{-1}}) {
      EXPECT_EQ(months.monthOf(edge), monthIndex(edge, zone)) << edge;
    }
  }
}

// Stamp 2664000 is 30 days and 20 hours. Five hours west it is 15:00 on 31 January, nine hours
// east 05:00 on 1 February.
TEST_F(MonthIndexTest, TheZoneDecidesTheMonth) {
  // 1970-01-31 20:00 UTC: still January in New York, February in Tokyo.
  const std::int64_t stamp = 2664000;
  EXPECT_EQ(monthIndex(stamp, parseTimeZone("EST5EDT")), 70 * 12);
  EXPECT_EQ(monthIndex(stamp, parseTimeZone(nullptr)), 70 * 12 + 1);
  EXPECT_EQ(monthIndex(stamp, parseTimeZone("EST5")), 70 * 12);
}

#if !defined(_WIN32)
// The C library as the oracle: only a POSIX C library reads the POSIX rules
// of TZ (the Windows one knows no daylight-saving rules in TZ).

// A DOS-style TZ value and the POSIX rule that says the same to the C library.
struct ZonePair {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  const char* tz;  // nullptr: unset
  const char* posix;
};

// In the POSIX rules M4.1.0/2 is the first Sunday of April at 02:00 and M10.5.0/2 the last Sunday
// of October at 02:00. A value that cannot be read is paired with JST-9, the fallback, and a rule
// written in the DOS-style value is paired with the April and October one, since it is ignored.
const ZonePair kZonePairs[] = {
    {"Unset", nullptr, "JST-9"},
    {"Malformed", "EST", "JST-9"},
    {"HoursOver24", "EST25EDT", "JST-9"},
    {"JapanStandard", "JST-9", "JST-9"},
    {"Eastern", "EST5EDT", "EST5EDT,M4.1.0/2,M10.5.0/2"},
    {"EasternWithPlus", "EST+5EDT", "EST5EDT,M4.1.0/2,M10.5.0/2"},
    {"EasternLowerCase", "est5edt", "EST5EDT,M4.1.0/2,M10.5.0/2"},
    {"EasternWithRuleIgnored", "EST5EDT,M3.2.0,M11.1.0", "EST5EDT,M4.1.0/2,M10.5.0/2"},
    {"EasternStandardOnly", "EST5", "EST5"},
    {"Pacific", "PST8PDT", "PST8PDT,M4.1.0/2,M10.5.0/2"},
    {"CentralEurope", "CET-1", "CET-1"},
    {"Utc", "UTC0", "UTC0"},
    {"JapanWithDaylight", "JST-9XYZ", "JST-9XYZ,M4.1.0/2,M10.5.0/2"},
    {"FarWestWithDaylight", "AAA24BBB", "AAA24BBB,M4.1.0/2,M10.5.0/2"},
    {"FarEastWithDaylight", "AAA-24BBB", "AAA-24BBB,M4.1.0/2,M10.5.0/2"},
};

// Takes the parameter through WithParamInterface because TzTest already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class ZonePairTest : public TzTest, public testing::WithParamInterface<ZonePair> {};

std::string pairName(const testing::TestParamInfo<ZonePair>& info) { return info.param.name; }

// Every month boundary from 1902 to 2038 (and the ends of the signed 32-bit
// range), with stamps a few seconds and an hour or two either side of it.
TEST_P(ZonePairTest, MonthIndexAgreesWithTheCLibraryAtEveryMonthBoundary) {
  const ZonePair& pair = GetParam();
  const std::int64_t offsets[] = {-7200, -3600, -61, -1, 0, 1, 59, 3600, 7200};

  // The C library's answers are all gathered under this setting before TZ changes to the value
  // under test.
  setTz(pair.posix);
  std::vector<std::int64_t> stamps = {kInt32Min, kInt32Min + 1,    kInt32Min + 7200, -1,       0,
                                      1,         kInt32Max - 7200, kInt32Max - 1,    kInt32Max};
  for (int year = 1902; year <= 2038; ++year) {
    // Of 2038 only January is taken, as the signed 32-bit range ends on the 19th. That makes 1633
    // month starts with nine offsets each, and with the nine stamps above 14706.
    for (int month = 0; month < 12 && !(year == 2038 && month > 0); ++month) {
      std::int64_t start = libraryMonthStart(year, month);
      for (std::int64_t offset : offsets) stamps.push_back(start + offset);
    }
  }
  std::vector<int> expected;
  for (std::int64_t stamp : stamps) {
    std::tm local = libraryLocalTime(stamp);
    // tm_year counts from 1900 and tm_mon from 0, so this is the same index that monthIndex gives.
    expected.push_back(local.tm_year * 12 + local.tm_mon);
  }

  setTz(pair.tz);
  int mismatches = 0;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    int got = monthIndexUnderTz(stamps[i]);
    if (got == expected[i]) continue;
    // Only the first ten mismatches are described; the rest are counted, and the check after the
    // loop reports the total.
    if (++mismatches <= 10) {
      ADD_FAILURE() << "TZ " << zoneName(pair.tz) << ", stamp " << stamps[i] << ": " << got
                    << ", the C library under " << pair.posix << " gives " << expected[i];
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << stamps.size() << " stamps";
}

// Every half hour, and a second either side, of the weeks around both
// daylight-saving switches of years before, at and after 1970.
TEST_P(ZonePairTest, LocalTimeAgreesWithTheCLibraryAroundTheSwitches) {
  const ZonePair& pair = GetParam();
  // Parsed from the table's text, not from the environment, so TZ can hold the POSIX rule for the
  // whole test.
  const TimeZone zone = parseTimeZone(pair.tz);
  const int years[] = {1902, 1917, 1950, 1969, 1970, 1987, 2000, 2007, 2024, 2037};
  setTz(pair.posix);

  int mismatches = 0;
  std::size_t checked = 0;
  for (int year : years) {
    for (int month : {2, 9}) {  // the ends of March and of October
      std::tm from{};
      from.tm_year = year - 1900;
      from.tm_mon = month;
      // The last Sunday of October can be the 25th, and 02:00 daylight time that day in a zone 24
      // hours east is 01:00 UTC on the 24th. Eighteen days from here also cover the first Sunday
      // of April, the 7th at the latest, even 24 hours west.
      from.tm_mday = 24;
      // timegm reads the fields as UTC whatever TZ says, so the same stamps are checked for each
      // zone.
      std::int64_t start = static_cast<std::int64_t>(timegm(&from));
      for (std::int64_t at = start; at < start + 18 * 86400; at += 1800) {
        for (std::int64_t stamp : {at - 1, at, at + 1}) {
          std::tm want = libraryLocalTime(stamp);
          CalendarTime got = localTime(stamp, zone);
          ++checked;
          bool same = got.year == want.tm_year + 1900 && got.month == want.tm_mon &&
                      got.day == want.tm_mday && got.hour == want.tm_hour && got.minute == want.tm_min &&
                      got.second == want.tm_sec && got.daylight == (want.tm_isdst > 0);
          if (same) continue;
          if (++mismatches <= 10) {
            std::ostringstream text;
            text << got.year << "-" << got.month + 1 << "-" << got.day << " " << got.hour << ":" << got.minute
                 << ":" << got.second << (got.daylight ? " daylight" : " standard");
            ADD_FAILURE() << "TZ " << zoneName(pair.tz) << ", stamp " << stamp << ": " << text.str()
                          << ", the C library under " << pair.posix << " gives " << want.tm_year + 1900 << "-"
                          << want.tm_mon + 1 << "-" << want.tm_mday << " " << want.tm_hour << ":"
                          << want.tm_min << ":" << want.tm_sec
                          << (want.tm_isdst > 0 ? " daylight" : " standard");
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << checked << " stamps";
}

INSTANTIATE_TEST_SUITE_P(Zones, ZonePairTest, testing::ValuesIn(kZonePairs), pairName);
#endif

// The switches of 2024 under EST5EDT: 2024-04-07 02:00 EST (07:00 UTC) and
// 2024-10-27 02:00 EDT (06:00 UTC), both Sundays.
TEST(LocalTimeTest, SwitchesOf2024InEastern) {
  struct Case {
    std::int64_t stamp;
    CalendarTime local;
  };
  // In April one second leads from 01:59:59 to 03:00:00, so the hour from 02:00 does not occur. In
  // October the hour from 01:00 occurs twice, told apart only by the daylight flag, and 02:00
  // comes 3600 seconds after the switch. Months count from 0: 3 is April, 9 October.
  const Case cases[] = {
      {1712473199, {2024, 3, 7, 1, 59, 59, false}}, {1712473200, {2024, 3, 7, 3, 0, 0, true}},
      {1730008799, {2024, 9, 27, 1, 59, 59, true}}, {1730008800, {2024, 9, 27, 1, 0, 0, false}},
      {1730012400, {2024, 9, 27, 2, 0, 0, false}},
  };
  const TimeZone eastern{5 * 3600, true};
  for (const Case& c : cases) {
    CalendarTime got = localTime(c.stamp, eastern);
    EXPECT_EQ(got.year, c.local.year) << c.stamp;
    EXPECT_EQ(got.month, c.local.month) << c.stamp;
    EXPECT_EQ(got.day, c.local.day) << c.stamp;
    EXPECT_EQ(got.hour, c.local.hour) << c.stamp;
    EXPECT_EQ(got.minute, c.local.minute) << c.stamp;
    EXPECT_EQ(got.second, c.local.second) << c.stamp;
    EXPECT_EQ(got.daylight, c.local.daylight) << c.stamp;
  }
}

// In UTC the range runs from 1901-12-13 20:45:52 to 2038-01-19 03:14:07. Nine hours more carry the
// first into the next day, the 14th.
TEST(LocalTimeTest, EndsOfTheSigned32BitRangeInJapan) {
  CalendarTime first = localTime(kInt32Min, kJapanStandardTime);
  EXPECT_EQ(first.year, 1901);
  EXPECT_EQ(first.month, 11);
  EXPECT_EQ(first.day, 14);
  EXPECT_EQ(first.hour, 5);
  EXPECT_EQ(first.minute, 45);
  EXPECT_EQ(first.second, 52);
  EXPECT_FALSE(first.daylight);

  CalendarTime last = localTime(kInt32Max, kJapanStandardTime);
  EXPECT_EQ(last.year, 2038);
  EXPECT_EQ(last.month, 0);
  EXPECT_EQ(last.day, 19);
  EXPECT_EQ(last.hour, 12);
  EXPECT_EQ(last.minute, 14);
  EXPECT_EQ(last.second, 7);
}

TEST(StampOfStandardTimeTest, FieldsMayRunOverTheirRanges) {
  // 2024-04-07 02:00 EST in many spellings; 07:00 UTC.
  const TimeZone eastern{5 * 3600, true};
  struct Case {
    std::int64_t year;
    int month, day, hour, minute, second;
  };
  // Excess carries into the larger field, in either direction: month 15 of 2023 is month 3 of
  // 2024, 38 March is 7 April, and day -23 of May counts back from day 0, 30 April, to 7 April.
  // The moment is the one at which daylight saving begins, yet the fields are read with the
  // standard offset.
  const Case cases[] = {
      {2024, 3, 7, 2, 0, 0},    {2023, 15, 7, 2, 0, 0},  {2025, -9, 7, 2, 0, 0}, {2024, 2, 38, 2, 0, 0},
      {2024, 3, 6, 26, 0, 0},   {2024, 3, 8, -22, 0, 0}, {2024, 3, 7, 1, 60, 0}, {2024, 3, 7, 2, -1, 60},
      {2024, 3, 7, 0, 0, 7200}, {2024, 4, -23, 2, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stampOfStandardTime(c.year, c.month, c.day, c.hour, c.minute, c.second, eastern), 1712473200)
        << c.year << " " << c.month << " " << c.day << " " << c.hour << " " << c.minute << " " << c.second;
  }
  // Midnight in Japan comes nine hours before midnight UTC, hence the negative stamp. The next two
  // lines turn the ends of the 32-bit range back into stamps.
  EXPECT_EQ(stampOfStandardTime(1970, 0, 1, 0, 0, 0, kJapanStandardTime), -9 * 3600);
  EXPECT_EQ(stampOfStandardTime(1901, 11, 14, 5, 45, 52, kJapanStandardTime), kInt32Min);
  EXPECT_EQ(stampOfStandardTime(2038, 0, 19, 3, 14, 7, TimeZone{0, false}), kInt32Max);
}

TEST(IsoLocalTimeTest, GivesTheOffsetInForceAtTheMoment) {
  const TimeZone eastern{5 * 3600, true};
  // The printed offset has the opposite sign to west_seconds: 3 * 3600 gives -03:00. Daylight
  // saving takes an hour off the distance west, so Eastern shows -04:00 in summer, and in October
  // the offset alone separates the two passes through 01:00. From year 10000 the year has five
  // digits and a plus sign.
  const struct {
    std::int64_t stamp;
    TimeZone zone;
    const char* text;
  } cases[] = {
      {1778814000, kJapanStandardTime, "2026-05-15T12:00:00+09:00"},
      {1778814000, TimeZone{0, false}, "2026-05-15T03:00:00+00:00"},
      {1778814000, TimeZone{3 * 3600, false}, "2026-05-15T00:00:00-03:00"},
      {1778814000, TimeZone{-24 * 3600, false}, "2026-05-16T03:00:00+24:00"},
      {0, TimeZone{24 * 3600, true}, "1969-12-31T00:00:00-24:00"},
      // Daylight saving begins at 07:00 UTC on 2024-04-07 and ends at
      // 06:00 UTC on 2024-10-27 in the Eastern zone.
      {1712473199, eastern, "2024-04-07T01:59:59-05:00"},
      {1712473200, eastern, "2024-04-07T03:00:00-04:00"},
      {1730008799, eastern, "2024-10-27T01:59:59-04:00"},
      {1730008800, eastern, "2024-10-27T01:00:00-05:00"},
      {kInt32Min, kJapanStandardTime, "1901-12-14T05:45:52+09:00"},
      {253402300799, TimeZone{0, false}, "9999-12-31T23:59:59+00:00"},
      {253402300800, TimeZone{0, false}, "+10000-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isoLocalTime(c.stamp, c.zone), c.text) << c.stamp << " west " << c.zone.west_seconds;
  }
}

}  // namespace
}  // namespace support
