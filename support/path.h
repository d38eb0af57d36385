// Paths: the directory of the program's own path, and the joining of a
// directory and a file name, in the Windows style (backslash, aware of the
// double-byte characters of the system's code page, never cut) and the
// POSIX style (slash only).
#ifndef KORVEN_SUPPORT_PATH_H_
#define KORVEN_SUPPORT_PATH_H_

#include <array>
#include <string>
#include <string_view>

namespace support {

// kWindows: as DOS splits and joins paths, without DOS's length limits,
// reading them in the system's ANSI code page (os::pathLeadBytes).
// kPosix: only "/" separates.
enum class PathStyle { kWindows, kPosix };

#if defined(_WIN32)
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// Which bytes begin a double-byte character, by byte value.
using LeadByteTable = std::array<bool, 256>;

// The lead bytes of the system's code page for file names, read once.
const LeadByteTable& systemLeadBytes();

// Returns directory and name joined by one separator: none is added when
// the directory is empty or already ends in a separator. In the Windows
// style the last character is read with lead_bytes (without them, the
// system's), so a double-byte character whose second byte equals the
// backslash is not taken for a separator.
std::string joinPath(std::string_view directory, std::string_view name, PathStyle style = kNativePathStyle);
std::string joinPath(std::string_view directory, std::string_view name, PathStyle style,
                     const LeadByteTable& lead_bytes);

// Returns the directory that holds the program, from its path, never cut.
// Windows style: as DOS splits a path (leading blanks skipped, a drive
// before a colon that no separator precedes, "\" and "/" separating, the
// second byte of a double-byte character never), drive and directory
// joined, one trailing backslash removed: C:\BBS\KORVEN.EXE gives C:\BBS,
// C:\KORVEN.EXE gives C:. POSIX style: everything before the last "/",
// with the root directory kept as "/"; a path without "/" gives an empty
// text. Without lead_bytes as for joinPath.
std::string programDirectory(std::string_view program_path, PathStyle style = kNativePathStyle);
std::string programDirectory(std::string_view program_path, PathStyle style, const LeadByteTable& lead_bytes);

}  // namespace support

#endif  // KORVEN_SUPPORT_PATH_H_
