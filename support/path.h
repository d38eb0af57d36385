// Paths: the directory of the program's own path, and the joining of a
// directory and a file name, in the DOS style (backslash, Shift-JIS aware,
// DOS's length limits), the Windows style (the same rules with the system's
// lead bytes, never cut) and the POSIX style (slash only).
#ifndef KORVEN_SUPPORT_PATH_H_
#define KORVEN_SUPPORT_PATH_H_

#include <array>
#include <string>
#include <string_view>

namespace support {

// kDos: as DOS splits and joins paths, reading them as Shift-JIS.
// kWindows: the DOS rules without DOS's length limits, reading paths in
// the system's ANSI code page (os::pathLeadBytes).
// kPosix: only "/" separates.
enum class PathStyle { kDos, kWindows, kPosix };

#if defined(_WIN32)
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// Which bytes begin a double-byte character, by byte value.
using LeadByteTable = std::array<bool, 256>;

// The Shift-JIS lead bytes (code page 932, os::isLeadByte) as a table.
const LeadByteTable& shiftJisLeadBytes();

// The lead bytes of the system's code page for file names, read once.
const LeadByteTable& systemLeadBytes();

// Returns directory and name joined by one separator: none is added when
// the directory is empty or already ends in a separator. In the DOS and
// Windows styles the last character is read with lead_bytes, so a
// double-byte character whose second byte equals the backslash is not
// taken for a separator. Without lead_bytes: Shift-JIS for kDos, the
// system's for kWindows.
std::string joinPath(std::string_view directory, std::string_view name,
                     PathStyle style = kNativePathStyle);
std::string joinPath(std::string_view directory, std::string_view name, PathStyle style,
                     const LeadByteTable& lead_bytes);

// Returns the directory that holds the program, from its path.
// DOS style: as DOS splits a path (leading blanks skipped, 80 characters
// looked at, drive of at most 2 and directory of at most 65 characters,
// "\" and "/" separating, the second byte of a double-byte character
// never), drive and directory joined, one trailing backslash removed:
// C:\BBS\KORVEN.EXE gives C:\BBS, C:\KORVEN.EXE gives C:.
// Windows style: the same without any length limit, so never cut.
// POSIX style: everything before the last "/", never cut, with the root
// directory kept as "/"; a path without "/" gives an empty text.
// Without lead_bytes as for joinPath.
std::string programDirectory(std::string_view program_path,
                             PathStyle style = kNativePathStyle);
std::string programDirectory(std::string_view program_path, PathStyle style,
                             const LeadByteTable& lead_bytes);

}  // namespace support

#endif  // KORVEN_SUPPORT_PATH_H_
