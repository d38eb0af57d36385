// For tests: a clock of their own, so that the
// month that the roll-over sees is pinned. Nothing in the program sets it.
#ifndef KORVEN_USERFILE_CLOCK_TESTING_H_
#define KORVEN_USERFILE_CLOCK_TESTING_H_

#include <cstdint>

namespace userfile {

// Replaces the clock that currentTime reads; nullptr restores the
// system's clock.
void setClockForTesting(std::int64_t (*clock)());

}  // namespace userfile

#endif  // KORVEN_USERFILE_CLOCK_TESTING_H_
