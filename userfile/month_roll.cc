/*
 * Fixes a run's current month at construction, in member order: zone, clock reading, then month
 * index.
 */
#include "userfile/month_roll.h"

#include "os/os.h"
#include "userfile/clock.h"

namespace userfile {

MonthRoll::MonthRoll()
    : stamps_(support::parseTimeZone(os::environmentValue("TZ"))),
      time_(currentTime(&clock_error_)),
      current_(support::monthIndex(time_, stamps_.zone())) {}

}  // namespace userfile
