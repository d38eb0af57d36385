#include "userfile/clock.h"

#include "os/os.h"

namespace userfile {
namespace {

std::int64_t (*clock_function)() = nullptr;

}  // namespace

std::int64_t currentTime() { return clock_function != nullptr ? clock_function() : os::currentTime(); }

void setClockForTesting(std::int64_t (*clock)()) { clock_function = clock; }

}  // namespace userfile
