// Paths: the directory of the program's own path, and the joining of a
// directory and a file name, in the DOS style (backslash, Shift-JIS aware)
// and in the POSIX style (slash only).
#ifndef KORVEN_SUPPORT_PATH_H_
#define KORVEN_SUPPORT_PATH_H_

#include <string>
#include <string_view>

namespace support {

enum class PathStyle { kDos, kPosix };

#if defined(_WIN32)
inline constexpr PathStyle kNativePathStyle = PathStyle::kDos;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// True for the first byte of a Shift-JIS double-byte character
// (0x81 to 0x9F and 0xE0 to 0xFC).
bool isShiftJisLeadByte(unsigned char byte);

// Returns directory and name joined by one separator: none is added when
// the directory is empty or already ends in a separator. In the DOS style
// the last character is read as Shift-JIS, so a double-byte character whose
// second byte equals the backslash is not taken for a separator.
std::string joinPath(std::string_view directory, std::string_view name,
                     PathStyle style = kNativePathStyle);

// Returns the directory that holds the program, from its path.
// DOS style: as DOS splits a path (leading blanks skipped, 80 characters
// looked at, drive of at most 2 and directory of at most 65 characters,
// "\" and "/" separating), drive and directory joined, one trailing
// backslash removed: C:\BBS\KORVEN.EXE gives C:\BBS, C:\KORVEN.EXE gives C:.
// POSIX style: everything before the last "/", never cut, with the root
// directory kept as "/"; a path without "/" gives an empty text.
std::string programDirectory(std::string_view program_path,
                             PathStyle style = kNativePathStyle);

}  // namespace support

#endif  // KORVEN_SUPPORT_PATH_H_
