// Hooks of the operating-system seam for tests: each lets a test stand in
// for a part of the system that it cannot arrange for real (a console
// under wine, another code page, a disk that fails). Nothing in the
// program sets them.
#ifndef KORVEN_OS_OS_TESTING_H_
#define KORVEN_OS_OS_TESTING_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/os.h"

namespace os {

// A stand-in for a file that keeps every byte that writeAll writes to it
// at the end of *bytes, for a test that looks at what a stream wrote, or
// runs korven in-process, without a file of the system's. The handle is
// valid for the rest of the process and is never closed.
// REQUIRES: *bytes outlives every write; one thread makes the captures.
FileHandle captureForTesting(std::string* bytes);

#if !defined(_WIN32)
// The character set of terminals is name instead of the locale's
// (terminalCharset, toTerminalCharset); null goes back to the locale's.
void setTerminalCharsetForTesting(const char* name);
#else
// pathLeadBytes reads the lead bytes of code_page instead of the system's
// ANSI code page; 0 goes back to the system's.
void setPathCodePageForTesting(unsigned code_page);

// write stands in for each WriteConsoleW that writeConsole makes: it is
// given the console, the UTF-16 code units to write and how many (at most
// 1 Gi), and returns 0 with *put set to the units the console took (all,
// some or none), or the system's error number of a failed write. A null
// write goes back to WriteConsoleW. Lets a test see what a console is
// given, write by write, and make one that takes less than it is given,
// with no console of the system's (under wine, none).
using ConsoleWriteForTesting = int (*)(FileHandle console, const char16_t* units, std::uint32_t length,
                                       std::uint32_t* put);
void setConsoleForTesting(ConsoleWriteForTesting write);

// read stands in for each ReadFile that readAt makes: it is given the file,
// where the bytes go, how many are asked for (at most 1 GiB) and the offset,
// and returns 0 with *got set to the bytes it read (0 at the end of the
// file), or the system's error number of a failed read. A null read goes
// back to ReadFile. Lets a test make a read fail after earlier bytes
// arrived, as a failing disk does, with no failing disk.
using ReadForTesting = int (*)(FileHandle file, void* buffer, std::uint32_t size, std::uint64_t offset,
                               std::uint32_t* got);
void setReadForTesting(ReadForTesting read);
#endif

// While it lives, the character set of terminals is Shift-JIS, so that a
// stream of kind kTerminal hands on the bytes a terminal is shown before
// any conversion (as Windows always does, whose terminal is the console).
class ShiftJisTerminalsForTesting {
 public:
#if !defined(_WIN32)
  ShiftJisTerminalsForTesting() { setTerminalCharsetForTesting("SHIFT_JIS"); }
  ~ShiftJisTerminalsForTesting() { setTerminalCharsetForTesting(nullptr); }
#else
  // Nothing to do; written out, not defaulted, so that a guard that is
  // never named again raises no warning of an unused variable.
  ShiftJisTerminalsForTesting() {}
  ~ShiftJisTerminalsForTesting() {}
#endif
  ShiftJisTerminalsForTesting(const ShiftJisTerminalsForTesting&) = delete;
  ShiftJisTerminalsForTesting& operator=(const ShiftJisTerminalsForTesting&) = delete;
};

}  // namespace os

#endif  // KORVEN_OS_OS_TESTING_H_
