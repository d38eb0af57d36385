// Fuzz target: the home directory taken from the program's path, and
// joinPath, in the two path styles (the Windows one read as Shift-JIS,
// code page 932).
//
// Input: a style byte (bit 0: 0 POSIX, 1 Windows), then three texts, each
// ended by a NUL: the program's path, a directory and a file name.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "support/path.h"

namespace {

using support::PathStyle;

bool leadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The lead bytes of code page 932 as the Windows style takes them.
const support::LeadByteTable& shiftJis() {
  static const support::LeadByteTable table = [] {
    support::LeadByteTable lead{};
    for (unsigned c = 0; c < lead.size(); ++c) lead[c] = leadByte(static_cast<unsigned char>(c));
    return lead;
  }();
  return table;
}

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
  std::string joined = support::joinPath(directory, name, style, shiftJis());
  FUZZ_CHECK(joined.compare(0, directory.size(), directory) == 0);
  FUZZ_CHECK(joined.size() >= name.size() &&
             joined.compare(joined.size() - name.size(), name.size(), name) == 0);
  bool needed = !directory.empty() && !endsInSeparator(directory, style);
  FUZZ_CHECK(joined.size() == directory.size() + name.size() + (needed ? 1 : 0));
  if (needed) FUZZ_CHECK(joined[directory.size()] == (style == PathStyle::kPosix ? '/' : '\\'));
}

// The Windows style is the DOS split that is never cut: the home directory
// is the path (blanks skipped) up to its last separator, with one
// backslash at its end removed.
void checkWindowsHome(std::string_view path) {
  std::string home = support::programDirectory(path, PathStyle::kWindows, shiftJis());
  std::string_view stripped = path;
  while (!stripped.empty() && (stripped.front() == ' ' || stripped.front() == '\t'))
    stripped.remove_prefix(1);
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
  PathStyle style = (in.byte() & 1) != 0 ? PathStyle::kWindows : PathStyle::kPosix;
  std::string path = in.textUntilNul();
  std::string directory = in.textUntilNul();
  std::string name = in.textUntilNul();

  switch (style) {
    case PathStyle::kWindows: checkWindowsHome(path); break;
    case PathStyle::kPosix: checkPosixHome(path); break;
  }
  checkJoin(directory, name, style);
  checkJoin(support::programDirectory(path, style, shiftJis()), name, style);
  return 0;
}
