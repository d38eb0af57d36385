/*
 * Reads the time through a function pointer when a test has set one, and from the system's clock
 * while it is null.
 */
#include "userfile/clock.h"
#include "userfile/clock_testing.h"

#include "os/os.h"

namespace userfile {
namespace {

std::int64_t (*clock_function)() = nullptr;

}  // namespace

std::int64_t currentTime(int* error) {
  if (clock_function == nullptr) return os::currentTime(error);
  if (error != nullptr) *error = 0;
  return clock_function();
}

void setClockForTesting(std::int64_t (*clock)()) { clock_function = clock; }

}  // namespace userfile
