// Fuzz target: the home directory taken from the program's path, and
// joinPath, in both path styles.
//
// Input: a style byte (bit 0: DOS), then three texts, each ended by a NUL:
// the program's path, a directory and a file name.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "support/path.h"

namespace {

using support::PathStyle;

constexpr std::size_t kDosHomeLimit = 67;  // drive of 2, directory of 65

bool leadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Whether a directory's last character, read as Shift-JIS from its
// start, is the separator of style.
bool endsInSeparator(std::string_view directory, PathStyle style) {
  if (directory.empty()) return false;
  if (style == PathStyle::kPosix) return directory.back() == '/';
  std::size_t i = 0;
  std::size_t last_start = 0;
  while (i < directory.size()) {
    last_start = i;
    i += leadByte(static_cast<unsigned char>(directory[i])) && i + 1 < directory.size() ? 2 : 1;
  }
  return last_start == directory.size() - 1 && directory.back() == '\\';
}

void checkJoin(std::string_view directory, std::string_view name, PathStyle style) {
  std::string joined = support::joinPath(directory, name, style);
  FUZZ_CHECK(joined.compare(0, directory.size(), directory) == 0);
  FUZZ_CHECK(joined.size() >= name.size() &&
             joined.compare(joined.size() - name.size(), name.size(), name) == 0);
  bool needed = !directory.empty() && !endsInSeparator(directory, style);
  FUZZ_CHECK(joined.size() == directory.size() + name.size() + (needed ? 1 : 0));
  if (needed) FUZZ_CHECK(joined[directory.size()] == (style == PathStyle::kDos ? '\\' : '/'));
}

void checkDosHome(std::string_view path) {
  std::string home = support::programDirectory(path, PathStyle::kDos);
  FUZZ_CHECK(home.size() <= kDosHomeLimit);
  while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);
  path = path.substr(0, 80);
  // A drive ends at a colon that no separator precedes and keeps at most
  // two characters; what follows comes from the path right after it.
  std::size_t colon = path.find(':');
  bool has_drive = colon != std::string_view::npos &&
                   path.substr(0, colon).find_first_of("\\/") == std::string_view::npos;
  std::string_view drive = has_drive ? path.substr(0, colon + 1) : std::string_view();
  std::string_view kept_drive = drive.substr(0, 2);
  std::string_view rest = path.substr(drive.size());
  if (home.size() < kept_drive.size()) {
    // A drive part ending in a backslash, with no directory after it,
    // loses that backslash.
    FUZZ_CHECK(home + "\\" == kept_drive);
    return;
  }
  FUZZ_CHECK(home.compare(0, kept_drive.size(), kept_drive) == 0);
  std::string_view directory = std::string_view(home).substr(kept_drive.size());
  FUZZ_CHECK(directory.size() <= 65 && rest.compare(0, directory.size(), directory) == 0);
  // A directory short of the limit ends at a separator: a slash that is
  // kept, or the backslash that was removed.
  if (!directory.empty() && directory.size() < 64) {
    FUZZ_CHECK(directory.back() == '/' ||
               (directory.size() < rest.size() && rest[directory.size()] == '\\'));
  }
}

void checkPosixHome(std::string_view path) {
  std::string home = support::programDirectory(path, PathStyle::kPosix);
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    FUZZ_CHECK(home.empty());
    return;
  }
  // Never cut: the home directory is the path up to its last slash; only
  // the root keeps its slash.
  FUZZ_CHECK(!home.empty());
  FUZZ_CHECK(path.compare(0, home.size(), home) == 0);
  std::string_view tail = path.substr(home.size());
  if (home == "/") {
    FUZZ_CHECK(path.find('/', 1) == std::string_view::npos || path.rfind('/') == 1);
  } else {
    FUZZ_CHECK(!tail.empty() && tail[0] == '/' && tail.find('/', 1) == std::string_view::npos);
  }
  // The data files then lie beside the program.
  std::string kt = support::joinPath(home, "KT.BIN", PathStyle::kPosix);
  FUZZ_CHECK(kt.size() >= 7 && kt.compare(kt.size() - 7, 7, "/KT.BIN") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  PathStyle style = (in.byte() & 1) != 0 ? PathStyle::kDos : PathStyle::kPosix;
  std::string path = in.textUntilNul();
  std::string directory = in.textUntilNul();
  std::string name = in.textUntilNul();

  if (style == PathStyle::kDos) {
    checkDosHome(path);
  } else {
    checkPosixHome(path);
  }
  checkJoin(directory, name, style);
  checkJoin(support::programDirectory(path, style), name, style);
  return 0;
}
