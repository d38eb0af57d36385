// A scratch directory for the fuzz targets that need files: made once per
// process under the system's temporary directory and removed at exit.
#ifndef KORVEN_FUZZ_SCRATCH_H_
#define KORVEN_FUZZ_SCRATCH_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/fuzz_input.h"

namespace fuzz {

inline std::string& scratchPath() {
  static std::string path;
  return path;
}

inline void removeScratchDirectory() {
  std::error_code ignored;
  if (!scratchPath().empty()) std::filesystem::remove_all(scratchPath(), ignored);
}

inline const std::string& scratchDirectory() {
  std::string& path = scratchPath();
  if (path.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korven-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    path = pattern;
    std::atexit(removeScratchDirectory);
  }
  return path;
}

// Replaces path with a file holding bytes.
inline void writeWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  FUZZ_CHECK(file.good());
}

// The bytes of the regular file at path.
inline std::string readWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  FUZZ_CHECK(file.good());
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace fuzz

#endif  // KORVEN_FUZZ_SCRATCH_H_
