// Fuzz target: the TZ rules, local time and monthIndex. For every stamp of
// 32 bits the local calendar time and month index must agree with the C
// library's localtime_r under the POSIX rule that says the same: "EST5EDT"
// is "STD5DST,M4.1.0/2,M10.5.0/2", a malformed or missing TZ is "JST-9".
// Wider stamps are checked for calendar fields in range and a round trip.
//
// Input: a flag byte (bit 0: TZ unset; bit 1: a wide stamp), the stamp
// (8 bytes), then the TZ text up to a NUL or the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/zone_setting.h"
#include "support/time_value.h"

namespace {

// The zone TZ names, worked out from the rules as a board's operator reads
// them: three letters, a sign or a digit, a digit in the fourth or fifth
// place, hours of at most 24, three letters after them for daylight saving.
struct Rule {
  int west_hours;
  bool daylight;
};
constexpr Rule kJapan{-9, false};

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

Rule expectedRule(const char* tz) {
  if (tz == nullptr || std::strlen(tz) < 4) return kJapan;
  if (!letter(tz[0]) || !letter(tz[1]) || !letter(tz[2])) return kJapan;
  bool sign = tz[3] == '+' || tz[3] == '-';
  if (!sign && !digit(tz[3])) return kJapan;
  if (!digit(tz[3]) && !digit(tz[4])) return kJapan;
  const char* p = tz + 3 + (sign ? 1 : 0);
  long hours = 0;
  for (; digit(*p); ++p) {
    hours = hours * 10 + (*p - '0');
    if (hours > 1000) hours = 1000;
  }
  if (hours > 24) return kJapan;
  bool daylight = letter(p[0]) && letter(p[1]) && letter(p[2]);
  return {tz[3] == '-' ? -static_cast<int>(hours) : static_cast<int>(hours), daylight};
}

std::string posixRule(const Rule& rule) {
  if (rule.west_hours == kJapan.west_hours && !rule.daylight) return "JST-9";
  std::string text = "STD";
  if (rule.west_hours < 0) text += '-';
  text += std::to_string(rule.west_hours < 0 ? -rule.west_hours : rule.west_hours);
  if (rule.daylight) text += "DST,M4.1.0/2,M10.5.0/2";
  return text;
}

bool leapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(std::int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 1 && leapYear(year) ? 29 : kDays[month];
}

void checkCalendar(std::int64_t stamp, const support::TimeZone& zone) {
  support::CalendarTime local = support::localTime(stamp, zone);
  FUZZ_CHECK(local.month >= 0 && local.month <= 11);
  FUZZ_CHECK(local.day >= 1 && local.day <= daysInMonth(local.year, local.month));
  FUZZ_CHECK(local.hour >= 0 && local.hour <= 23);
  FUZZ_CHECK(local.minute >= 0 && local.minute <= 59);
  FUZZ_CHECK(local.second >= 0 && local.second <= 59);
  if (local.daylight) {
    FUZZ_CHECK(zone.daylight);
    FUZZ_CHECK(local.month >= 3 && local.month <= 9);  // April to October
  }
  // The same moment, given back as standard time.
  std::int64_t back =
      support::stampOfStandardTime(local.year, local.month, local.day, local.hour - (local.daylight ? 1 : 0),
                                   local.minute, local.second, zone);
  FUZZ_CHECK(back == stamp);
}

// The C library applies no POSIX daylight rule before 1970, so a stamp
// before 1970 is compared through the same moment 400 years later: the
// calendar repeats every 400 years, weekdays included.
constexpr std::int64_t kFourHundredYears = 146097LL * 86400;

void compareWithLibrary(std::int32_t stamp, const char* tz, const Rule& rule) {
  fuzz::setZone(posixRule(rule).c_str());
  tzset();
  std::time_t t = stamp < 0 ? stamp + kFourHundredYears : stamp;
  std::tm expected{};
  FUZZ_CHECK(localtime_r(&t, &expected) != nullptr);
  if (stamp < 0) expected.tm_year -= 400;
  fuzz::setZone(tz);

  support::CalendarTime local = support::localTime(stamp, support::parseTimeZone(tz));
  FUZZ_CHECK(local.year == expected.tm_year + 1900);
  FUZZ_CHECK(local.month == expected.tm_mon);
  FUZZ_CHECK(local.day == expected.tm_mday);
  FUZZ_CHECK(local.hour == expected.tm_hour);
  FUZZ_CHECK(local.minute == expected.tm_min);
  FUZZ_CHECK(local.second == expected.tm_sec);
  FUZZ_CHECK(local.daylight == (expected.tm_isdst > 0));
  FUZZ_CHECK(support::monthIndex(stamp, support::parseTimeZone(std::getenv("TZ"))) ==
             static_cast<std::int16_t>(expected.tm_year * 12 + expected.tm_mon));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  std::uint8_t flags = in.byte();
  std::int64_t raw = in.int64();
  std::string text = in.textUntilNul();
  if (text.size() > fuzz::kZoneTextLimit) text.resize(fuzz::kZoneTextLimit);
  const char* tz = (flags & 1) != 0 ? nullptr : text.c_str();

  Rule rule = expectedRule(tz);
  support::TimeZone zone = support::parseTimeZone(tz);
  FUZZ_CHECK(zone.west_seconds == rule.west_hours * 3600);
  FUZZ_CHECK(zone.daylight == rule.daylight);

  if ((flags & 2) != 0) {
    // Up to about two billion years either way.
    std::int64_t wide = raw % (std::int64_t{1} << 56);
    checkCalendar(wide, zone);
    return 0;
  }
  std::int32_t stamp = static_cast<std::int32_t>(raw);
  checkCalendar(stamp, zone);
  compareWithLibrary(stamp, tz, rule);
  return 0;
}
