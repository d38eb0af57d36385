// Time values: local time under the DOS-style TZ rule, the month index that
// decides the monthly roll-over, and the duration text of a count of
// seconds.
#ifndef KORVEN_SUPPORT_TIME_VALUE_H_
#define KORVEN_SUPPORT_TIME_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

// A local time zone as TZ describes it: "EST5EDT" is five hours west of
// UTC with daylight saving; "JST-9" is nine hours east without.
struct TimeZone {
  std::int32_t west_seconds;  // UTC minus local standard time
  bool daylight;              // US daylight saving of the 1980s applies

  bool operator==(const TimeZone&) const = default;
};

// Japan Standard Time, UTC+9 without daylight saving: the zone when TZ is
// unset or malformed.
inline constexpr TimeZone kJapanStandardTime{-9 * 3600, false};

// Reads a TZ value: three ASCII letters, an optional sign and the hours
// west of UTC (at most 24), and three more letters when daylight saving is
// on. Returns kJapanStandardTime for nullptr or a malformed value.
TimeZone parseTimeZone(const char* tz);

// A broken-down calendar time.
struct CalendarTime {
  std::int64_t year;  // e.g. 2026
  int month;          // 0 (January) to 11
  int day;            // 1 to 31
  int hour, minute, second;
  bool daylight;
};

// The local calendar time of a stamp (seconds since 1970-01-01 00:00:00 UTC).
// Daylight saving, when the zone has it, runs from 02:00 standard time on
// the first Sunday of April to 02:00 daylight time on the last Sunday of
// October.
CalendarTime localTime(std::int64_t stamp, const TimeZone& zone);

// The local time of stamp as ISO 8601 with the zone's offset from UTC at
// that moment (daylight saving included): "2026-05-15T12:00:00+09:00".
// Years before 0 or after 9999 are written with a sign, as ISO 8601's
// expanded years are ("+10000-01-01T00:00:00+00:00").
std::string isoLocalTime(std::int64_t stamp, const TimeZone& zone);

// The stamp of a local calendar time given as standard time of the zone
// (month 0 to 11; day, hour, minute and second may run over their ranges).
std::int64_t stampOfStandardTime(std::int64_t year, int month, int day, int hour, int minute, int second,
                                 const TimeZone& zone);

// (Years since 1900) * 12 + month (0 to 11) of stamp in the local time of
// zone.
std::int16_t monthIndex(std::int64_t stamp, const TimeZone& zone);

// The month indexes of many stamps in one zone. A board's stamps fall in a
// few months, and the month index never falls as the stamp grows (daylight
// saving starts and ends inside a day, never across the start of a month),
// so a stamp between two stamps seen in one month lies in that month too:
// the range of stamps seen in the last month worked out is kept.
class StampMonths {
 public:
  explicit StampMonths(const TimeZone& zone) : zone_(zone) {}

  // monthIndex(stamp, zone()).
  std::int16_t monthOf(std::int64_t stamp) {
    if (known_ && low_ <= stamp && stamp <= high_) return month_;
    return lookUp(stamp);
  }
  const TimeZone& zone() const { return zone_; }

 private:
  std::int16_t lookUp(std::int64_t stamp);

  TimeZone zone_;
  bool known_ = false;
  std::int64_t low_ = 0;
  std::int64_t high_ = 0;
  std::int16_t month_ = 0;
};

// The most bytes a duration text takes: "-2562047788015215:30:08".
inline constexpr std::size_t kMostDurationBytes = 23;

// Writes seconds as a duration, [-]H...HH:MM:SS with at least two hour
// digits, at out, without a NUL, and returns its length: 754 gives
// "00:12:34", -61 gives "-00:01:01", 360000 gives "100:00:00".
// REQUIRES: room for kMostDurationBytes bytes at out.
std::size_t writeDuration(std::int64_t seconds, char* out);

// The duration text of seconds, as writeDuration writes it.
std::string durationText(std::int64_t seconds);

}  // namespace support

#endif  // KORVEN_SUPPORT_TIME_VALUE_H_
