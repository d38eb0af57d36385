// The clock: where the current month of the
// roll-over and the stamps of an empty record come from.
#ifndef KORVEN_USERFILE_CLOCK_H_
#define KORVEN_USERFILE_CLOCK_H_

#include <cstdint>

namespace userfile {

// The current time, in seconds since 1970-01-01 00:00:00 UTC: the
// system's clock, or the one a test set (clock_testing.h). *error (when
// given) is set to the system's error number when the clock cannot be read
// (0 is then returned), else to 0; the clock set for testing is always
// read.
std::int64_t currentTime(int* error = nullptr);

}  // namespace userfile

#endif  // KORVEN_USERFILE_CLOCK_H_
