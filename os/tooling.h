// What the board writer, the benchmark tools and the tests need of the
// system beyond korven's own seam: files written whole, and texts turned
// between UTF-8 and code page 932 (Shift-JIS). korven itself uses none of
// it; one source file per system (tooling_posix.cc, tooling_windows.cc).
#ifndef KORVEN_OS_TOOLING_H_
#define KORVEN_OS_TOOLING_H_

#include <string>
#include <string_view>

#include "os/os.h"

namespace os {

// Creates path, or empties it when it exists, and opens it for writing
// (write with writeAll). Returns 0, or the system's error number with
// *file kNoFile.
int createForWriting(const std::string& path, FileHandle* file);

// Closes a file opened by createForWriting. Returns 0, or the system's
// error number when what was written may not have reached the file.
int closeWritten(FileHandle file);

// text converted from UTF-8 to code page 932; *ok is false when some of it
// cannot be converted.
std::string toCodePage932(std::string_view utf8, bool* ok);

// bytes of code page 932 converted to UTF-8; *ok is false when they are not
// valid code page 932.
std::string fromCodePage932(std::string_view bytes, bool* ok);

}  // namespace os

#endif  // KORVEN_OS_TOOLING_H_
