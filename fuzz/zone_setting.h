// Sets the TZ environment variable for one fuzz input. setenv keeps a copy
// of every value it was ever given, which over millions of inputs grows
// without end; here TZ points into one buffer that is rewritten instead.
#ifndef KORVEN_FUZZ_ZONE_SETTING_H_
#define KORVEN_FUZZ_ZONE_SETTING_H_

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// TZ values are cut to this many bytes.
inline constexpr std::size_t kZoneTextLimit = 1000;

// Sets TZ to value, or removes it for nullptr.
inline void setZone(const char* value) {
  static char entry[3 + kZoneTextLimit + 1] = "TZ=";
  if (value == nullptr) {
    unsetenv("TZ");
    return;
  }
  std::size_t length = strnlen(value, kZoneTextLimit);
  std::memmove(entry + 3, value, length);
  entry[3 + length] = '\0';
  if (std::getenv("TZ") != entry + 3) putenv(entry);
}

}  // namespace fuzz

#endif  // KORVEN_FUZZ_ZONE_SETTING_H_
