// The roll-over of months: a record's monthly counter blocks as they stand
// in the current month, which the record's counters stamp decides.
#ifndef KORVEN_USERFILE_MONTH_ROLL_H_
#define KORVEN_USERFILE_MONTH_ROLL_H_

#include <cstdint>

#include "support/time_value.h"

namespace userfile {

// What the roll-over of months, which brings a record's monthly blocks up
// to the current month, does to them.
enum class Roll {
  kKeep,   // stamped in the current month or later: both as stored
  kMove,   // stamped in the month before: this_month moves to last_month
  kClear,  // stamped earlier: both zero
};

// The roll-over of a record stamped in month stamped, the current month
// being current_month (both as support::monthIndex counts).
inline Roll rollOf(int stamped, std::int16_t current_month) {
  if (stamped + 1 == current_month) return Roll::kMove;
  if (stamped + 1 < current_month) return Roll::kClear;
  return Roll::kKeep;
}

// The roll-over for the records of one run, against one current month: TZ
// is read and the current month worked out once, when it is made, from the
// module's clock (clock.h). A clock that cannot be read is said by
// clockError(); the months are then those of 1970, which must not be used.
class MonthRoll {
 public:
  MonthRoll();

  // 0, or the system's error number when the clock could not be read.
  int clockError() const { return clock_error_; }

  // What the roll-over does to a record whose counters_stamp is stamp.
  Roll of(std::int32_t stamp) { return rollOf(stamps_.monthOf(stamp), current_); }

  // The clock reading the current month was worked out from, and the zone.
  std::int64_t time() const { return time_; }
  const support::TimeZone& zone() const { return stamps_.zone(); }

 private:
  support::StampMonths stamps_;
  int clock_error_ = 0;  // before time_, which is read with it
  std::int64_t time_;
  std::int16_t current_;
};

}  // namespace userfile

#endif  // KORVEN_USERFILE_MONTH_ROLL_H_
