/*
 * Converts between second counts and calendar fields or text with integer arithmetic and a zone
 * passed in by the caller, so neither the C library's time functions nor the process's zone plays
 * a part. A stamp is shifted to local seconds, split by floor division into a day number and a
 * second of the day, and the day number becomes a date. Month indexes and ISO text are built on
 * that conversion, and StampMonths caches the stamp range of the last month found. Durations need
 * no calendar and are written digit by digit.
 */
#include "support/time_value.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/decimal.h"

namespace support {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kMaxZoneHours = 24;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Floor division and the matching remainder, for negative stamps.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a civil date (month 1 to 12); the proleptic
// Gregorian calendar, for any year.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end.
  year -= month <= 2;
  std::int64_t era = floorDiv(year, 400);
  std::int64_t year_of_era = year - era * 400;
  int shifted_month = month > 2 ? month - 3 : month + 9;
  // Gives the days before each month counted from March: 0 for March, 31 for April, 61 for May.
  std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era of 400 years has 146097 days; 719468 moves day 0 from 0000-03-01 to 1970-01-01.
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month;  // 1 to 12
  int day;
};

CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  std::int64_t era = floorDiv(days, 146097);
  std::int64_t day_of_era = days - era * 146097;
  // Takes out the leap days so that 365 divides evenly. The last term holds the era's final day,
  // 146096, in year 399: 145999 / 365, where 146000 would give 400.
  std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {year_of_era + era * 400 + (month <= 2), month, day};
}

// 0 for Sunday.
int weekday(std::int64_t days) { return static_cast<int>(days + 4 - floorDiv(days + 4, 7) * 7); }

// Whether a local standard time (seconds since the epoch, as if UTC) lies
// in daylight saving time of its year.
bool inDaylightTime(std::int64_t standard_seconds) {
  std::int64_t year = civilFromDays(floorDiv(standard_seconds, kSecondsPerDay)).year;
  std::int64_t april_first = daysFromCivil(year, 4, 1);
  // The outer remainder keeps April 1 itself when it is a Sunday; a Wednesday (3) adds 4 days,
  // giving April 5.
  std::int64_t first_sunday = april_first + (7 - weekday(april_first)) % 7;
  std::int64_t october_last = daysFromCivil(year, 10, 31);
  std::int64_t last_sunday = october_last - weekday(october_last);
  std::int64_t begins = first_sunday * kSecondsPerDay + 2 * 3600;
  std::int64_t ends = last_sunday * kSecondsPerDay + 1 * 3600;  // 02:00 daylight time
  return standard_seconds >= begins && standard_seconds < ends;
}

}  // namespace

TimeZone parseTimeZone(const char* tz) {
  if (tz == nullptr) return kJapanStandardTime;
  for (int i = 0; i < 3; ++i) {
    if (!isAsciiLetter(tz[i])) return kJapanStandardTime;
  }
  const char* p = tz + 3;
  bool signed_hours = *p == '+' || *p == '-';
  if (!signed_hours && !isDigit(*p)) return kJapanStandardTime;
  // Past the check above, this rejects only a sign with no digit after it.
  if (!isDigit(p[0]) && !isDigit(p[1])) return kJapanStandardTime;

  bool east = *p == '-';
  if (signed_hours) ++p;
  int hours = 0;
  for (; isDigit(*p); ++p) {
    hours = hours * 10 + (*p - '0');
    // Checked at each digit, so a long run of digits cannot overflow hours.
    if (hours > kMaxZoneHours) return kJapanStandardTime;
  }
  bool daylight = isAsciiLetter(p[0]) && isAsciiLetter(p[1]) && isAsciiLetter(p[2]);
  return {(east ? -hours : hours) * 3600, daylight};
}

CalendarTime localTime(std::int64_t stamp, const TimeZone& zone) {
  std::int64_t local = stamp - zone.west_seconds;
  // Decided on standard time, before the hour is added, because inDaylightTime compares standard
  // seconds.
  bool daylight = zone.daylight && inDaylightTime(local);
  if (daylight) local += 3600;
  std::int64_t days = floorDiv(local, kSecondsPerDay);
  // Floored days keep this in 0 to 86399 before 1970 too: local second -1 is day -1, 23:59:59.
  std::int64_t seconds_of_day = local - days * kSecondsPerDay;
  CivilDate date = civilFromDays(days);
  return {date.year,
          date.month - 1,
          date.day,
          static_cast<int>(seconds_of_day / 3600),
          static_cast<int>(seconds_of_day / 60 % 60),
          static_cast<int>(seconds_of_day % 60),
          daylight};
}

std::string isoLocalTime(std::int64_t stamp, const TimeZone& zone) {
  CalendarTime local = localTime(stamp, zone);
  // EST5EDT in summer gives -18000 + 3600 = -14400, written "-04:00".
  std::int32_t east = -zone.west_seconds + (local.daylight ? 3600 : 0);
  std::uint32_t offset = static_cast<std::uint32_t>(east < 0 ? -east : east);
  const char* year_format = local.year >= 0 && local.year <= 9999 ? "%04lld" : "%+05lld";
  char year[32];
  std::snprintf(year, sizeof year, year_format, static_cast<long long>(local.year));
  char text[128];  // room for any int the compiler can see in the fields
  std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d%c%02u:%02u", year, local.month + 1, local.day,
                local.hour, local.minute, local.second, east < 0 ? '-' : '+', offset / 3600,
                offset / 60 % 60);
  return text;
}

std::int64_t stampOfStandardTime(std::int64_t year, int month, int day, int hour, int minute, int second,
                                 const TimeZone& zone) {
  // Carries months outside 0 to 11 into the year, which must be done before month is reduced:
  // month -1 becomes December of the year before.
  year += floorDiv(month, 12);
  month -= static_cast<int>(floorDiv(month, 12) * 12);
  std::int64_t days = daysFromCivil(year, month + 1, 1) + day - 1;
  return days * kSecondsPerDay + hour * 3600 + minute * 60 + second + zone.west_seconds;
}

std::int16_t monthIndex(std::int64_t stamp, const TimeZone& zone) {
  CalendarTime local = localTime(stamp, zone);
  return static_cast<std::int16_t>((local.year - 1900) * 12 + local.month);
}

std::int16_t StampMonths::lookUp(std::int64_t stamp) {
  std::int16_t found = monthIndex(stamp, zone_);
  // Without known_, a stamp of January 1900, index 0, would match the initial month_ and stretch
  // the range from 0.
  if (known_ && found == month_) {
    if (stamp < low_) low_ = stamp;
    if (stamp > high_) high_ = stamp;
  } else {
    low_ = high_ = stamp;
    month_ = found;
    known_ = true;
  }
  return found;
}

std::size_t writeDuration(std::int64_t seconds, char* out) {
  // Written straight into place, without formatted printing, which would
  // cost more than the rest of a report's row.
  // The magnitude of the most negative count has no positive int64.
  std::uint64_t v = static_cast<std::uint64_t>(seconds);
  if (seconds < 0) v = 0 - v;
  std::uint64_t hours = v / 3600;
  auto rest = static_cast<unsigned>(v % 3600);
  // Below ten hours the second digit is a leading zero, put down separately.
  std::size_t hour_digits = hours < 10 ? 2 : decimalLength(hours);
  char* at = out;
  if (seconds < 0) *at++ = '-';
  if (hours < 10) *at = '0';
  writeDecimal(at + hour_digits, hours);
  at += hour_digits;
  at[0] = ':';
  writeDecimalPair(at + 1, rest / 60);
  at[3] = ':';
  writeDecimalPair(at + 4, rest % 60);
  // The 6 covers two colons and two digit pairs; 754 seconds gives 2 + 6 = 8.
  return static_cast<std::size_t>(at + 6 - out);
}

std::string durationText(std::int64_t seconds) {
  char text[kMostDurationBytes];
  return std::string(text, writeDuration(seconds, text));
}

}  // namespace support
