/*
 * Makes uniquely named scratch directories, deletes trees and edits the process-wide environment,
 * on which ScopedTz relies to swap TZ and restore it.
 */
#include "tests/unit_support.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace unit {

std::string makeTempDir(const char* name) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  static std::mt19937_64 random{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string leaf = std::string("korven-") + name + "-";
    // sizeof counts the closing NUL, so 37 - 1 = 36 keeps the index within 0 to 35.
    for (int i = 0; i < 6; ++i) leaf += kLetters[random() % (sizeof kLetters - 1)];
    std::filesystem::path path = base / leaf;
    // An existing directory gives false without an error, so only a taken name leads to another
    // attempt.
    if (std::filesystem::create_directory(path, error)) return path.string();
    if (error) return "";
  }
  return "";
}

void removeTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void setEnv(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  // The 1 replaces an existing value; 0 would keep it.
  setenv(name, value, 1);
#endif
}

void unsetEnv(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

ScopedTz::ScopedTz(const char* tz) {
  const char* old = std::getenv("TZ");
  had_ = old != nullptr;
  // Copied before TZ changes, since that may invalidate getenv's pointer.
  if (had_) saved_ = old;
  if (tz != nullptr) {
    setEnv("TZ", tz);
  } else {
    unsetEnv("TZ");
  }
}

ScopedTz::~ScopedTz() {
  if (had_) {
    setEnv("TZ", saved_.c_str());
  } else {
    unsetEnv("TZ");
  }
}

}  // namespace unit
