// Fuzz target: the home directory taken from the program's path, and
// joinPath, in the three path styles (the Windows one read as Shift-JIS,
// code page 932).
//
// Input: a style byte (bits 0 and 1: 0 POSIX, 1 DOS, 2 and 3 Windows),
// then three texts, each ended by a NUL: the program's path, a directory
// and a file name.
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
  std::string joined = support::joinPath(directory, name, style, support::shiftJisLeadBytes());
  FUZZ_CHECK(joined.compare(0, directory.size(), directory) == 0);
  FUZZ_CHECK(joined.size() >= name.size() &&
             joined.compare(joined.size() - name.size(), name.size(), name) == 0);
  bool needed = !directory.empty() && !endsInSeparator(directory, style);
  FUZZ_CHECK(joined.size() == directory.size() + name.size() + (needed ? 1 : 0));
  if (needed) FUZZ_CHECK(joined[directory.size()] == (style == PathStyle::kPosix ? '/' : '\\'));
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

// The Windows style is the DOS split that is never cut: the home directory
// is the path (blanks skipped) up to its last separator, with one
// backslash at its end removed; within DOS's limits it is what DOS gives.
void checkWindowsHome(std::string_view path) {
  std::string home = support::programDirectory(path, PathStyle::kWindows, support::shiftJisLeadBytes());
  std::string_view stripped = path;
  while (!stripped.empty() && (stripped.front() == ' ' || stripped.front() == '\t')) stripped.remove_prefix(1);
  FUZZ_CHECK(stripped.compare(0, home.size(), home) == 0);
  // What follows is the removed backslash, if any, and a name that holds
  // no separator.
  std::string_view name = stripped.substr(home.size());
  if (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  std::size_t colon = stripped.find(':');
  bool has_drive = colon != std::string_view::npos &&
                   stripped.substr(0, colon).find_first_of("\\/") == std::string_view::npos;
  std::size_t drive = has_drive ? colon + 1 : 0;
  FUZZ_CHECK(home.size() >= drive);  // the drive is kept whole
  for (std::size_t i = 0; i < name.size();) {
    FUZZ_CHECK(name[i] != '\\' && name[i] != '/');
    i += leadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size() ? 2 : 1;
  }
  std::size_t directory = stripped.size() - drive - name.size();
  if (stripped.size() <= 80 && drive <= 2 && directory <= 65) {
    FUZZ_CHECK(support::programDirectory(path, PathStyle::kDos) == home);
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
  constexpr PathStyle kStyles[] = {PathStyle::kPosix, PathStyle::kDos, PathStyle::kWindows, PathStyle::kWindows};
  PathStyle style = kStyles[in.byte() & 3];
  std::string path = in.textUntilNul();
  std::string directory = in.textUntilNul();
  std::string name = in.textUntilNul();

  switch (style) {
    case PathStyle::kDos: checkDosHome(path); break;
    case PathStyle::kWindows: checkWindowsHome(path); break;
    case PathStyle::kPosix: checkPosixHome(path); break;
  }
  checkJoin(directory, name, style);
  checkJoin(support::programDirectory(path, style, support::shiftJisLeadBytes()), name, style);
  return 0;
}
