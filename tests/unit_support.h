// Helpers of the unit tests that differ between systems, made with the
// standard library and the C runtime alone so that the tests build on
// every system: temporary directories and environment variables.
#ifndef KORVEN_TESTS_UNIT_SUPPORT_H_
#define KORVEN_TESTS_UNIT_SUPPORT_H_

#include <string>

namespace unit {

// A new directory "korven-NAME-XXXXXX" under the system's temporary
// directory (TMPDIR on POSIX, TMP or TEMP on Windows); "" when none can be
// made.
std::string makeTempDir(const char* name);

// Removes path and everything below it; errors are ignored.
void removeTree(const std::string& path);

// Sets the environment variable name to value, or removes it. On Windows
// an empty value removes the variable, as the system has no empty ones.
void setEnv(const char* name, const char* value);
void unsetEnv(const char* name);

// Sets TZ (nullptr: removes it) for as long as the object lives, then puts
// back what it was.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz);
  ~ScopedTz();
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  bool had_;
  std::string saved_;
};

}  // namespace unit

#endif  // KORVEN_TESTS_UNIT_SUPPORT_H_
