// The operating-system seam: the program's own path, file access, the
// standard streams, memory for large tables and the clock. Everything that
// differs between systems lives behind these functions, one source file
// per system (os_posix.cc, os_windows.cc).
#ifndef KORVEN_OS_OS_H_
#define KORVEN_OS_OS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

#if defined(_WIN32)
// An open file: a Windows handle, held as its number so that no system
// header is needed here; kNoFile (INVALID_HANDLE_VALUE) when none is open.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Standard output and the standard error stream: the process's standard
// handles, looked up at each use (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE).
inline constexpr FileHandle kStandardOutput = -11;
inline constexpr FileHandle kStandardError = -12;
#else
// An open file descriptor; kNoFile when none is open.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// Standard output and the standard error stream.
inline constexpr FileHandle kStandardOutput = 1;
inline constexpr FileHandle kStandardError = 2;
#endif

// Makes the standard streams safe to use before any file is opened: a
// closed standard input or error stream is opened onto the null device, and
// a closed standard output onto one that refuses writes, so that no data
// file can take their place and a lost report shows as a write error. A
// write to a pipe whose reader has gone, or past the file-size limit,
// fails with an error instead of ending the program.
void prepareStandardStreams();

// Returns the path by which the program can be found. POSIX: from the
// name it was started by (argv[0]): that name itself when it has a
// directory part, else the first executable of that name on PATH, else the
// running executable's own path with its links resolved. Windows: the
// program file's full path as the system knows it (started_as is not
// looked at). Returns an empty text when none of these can be had.
std::string programPath(const char* started_as);

// The absolute form of a directory's path, as the system would find it
// from the current directory, for showing where korven looked: POSIX: a
// relative path after the current directory, its leading "." components
// left out, links not followed; Windows: the full path name (a drive
// alone, "C:", is its root directory). path itself when it is empty or
// the current directory cannot be had.
std::string absolutePath(const std::string& path);

// A path as the system names it (or another text of the system's, such
// as errorText's): its characters in UTF-8, and whether its
// bytes all form characters (exact); where they do not, each byte that
// forms none is U+FFFD. POSIX: the bytes are read in the character set of
// the locale that the environment names for character types (LC_ALL,
// LC_CTYPE, LANG), UTF-8 for the C or POSIX locale or a locale the system
// lacks, as terminals take them. Windows: in the ANSI code page, whose
// names the system gives the program. Memory that runs out is handled as
// operator new handles it.
struct PathName {
  std::string utf8;
  bool exact = true;
};
PathName pathName(const std::string& path);

// The bytes that begin a double-byte character in the code page of file
// names. Windows: the lead-byte ranges of the ANSI code page (on code page
// 932 those of Shift-JIS). POSIX: none, as no byte of a character there
// can be taken for the separator "/".
std::array<bool, 256> pathLeadBytes();

enum class OpenStatus { kOpened, kMissing, kFailed };

// Opens an existing regular file for binary reading, following links,
// without blocking on what it finds (a FIFO, a device) and without ever
// writing to it. kMissing when no file of that name exists; kFailed when
// it cannot be opened or is not a regular file (a directory, device, FIFO
// or socket); *file is kNoFile unless kOpened. POSIX: a regular file on
// which another program holds a write lease is waited for until the lease
// is given up or broken (at most /proc/sys/fs/lease-break-time seconds).
OpenStatus openForReading(const std::string& path, FileHandle* file);

// Creates path as a new empty file and opens it for reading, in one step
// that fails (kFailed) rather than touch a file that exists already.
OpenStatus createNew(const std::string& path, FileHandle* file);

// What creating path as a new file in directory (createNew) would meet,
// told without creating or changing anything, for the user the program
// runs as: what the system says of the name and of the directory's
// permissions (as root, those let it write almost anywhere; POSIX also
// tells of a read-only file system); a full disk or quota, which only
// creating would show, is not told.
enum class CreateOutlook {
  kCreatable,         // nothing the system tells of stands in the way
  kDirectoryRefuses,  // the directory takes no new file; error says why
  kDanglingLink,      // path is a link to nothing, which createNew never follows
  kExists,            // something of that name is there (now)
};
struct CreateProspect {
  CreateOutlook outlook = CreateOutlook::kCreatable;
  int error = 0;            // kDirectoryRefuses: the system's error number
  std::string link_target;  // kDanglingLink: what the link holds, where the system tells it
};
CreateProspect createProspect(const std::string& directory, const std::string& path);

// Closes file; kNoFile is ignored.
void closeFile(FileHandle file);

// Sets *size to the size of file in bytes (its end position). Returns
// false when the system cannot tell it (*size is then unchanged).
bool fileSize(FileHandle file, std::int64_t* size);

// Reads up to size bytes at offset, repeating short and interrupted reads
// until size bytes have arrived, the end of the file is reached or the
// system fails the read. Returns the number of bytes that arrived (none
// when offset is negative). *error (when given) is set to the system's
// error number when it failed the read, before or after some bytes
// arrived, or to EINVAL (Windows: ERROR_NEGATIVE_SEEK) for a negative
// offset; else to 0: fewer than size bytes with *error 0 means the end
// of the file.
std::size_t readAt(FileHandle file, void* buffer, std::size_t size, std::int64_t offset,
                   int* error = nullptr);

// Writes all size bytes, waiting while a non-blocking file is not ready
// to take more. Returns 0 on success, else the system's error number.
// Windows: a missing standard output handle is an error, a missing
// standard error handle takes everything and shows nothing; a console
// takes the bytes in its own code page (writeConsole shows texts on one).
int writeAll(FileHandle file, const void* data, std::size_t size);

// Writes length UTF-16 code units, whole characters, to file, a console
// (kConsole). Returns 0 on success, else the system's error number. POSIX
// has no consoles: ENOTTY.
int writeConsole(FileHandle file, const char16_t* text, std::size_t length);

// What a stream is: a file (anything but a terminal: a pipe, a device, a
// socket), which gets the bytes; a terminal, which is shown the texts in
// its character set (terminalCharset); or a Windows console, which is
// written in UTF-16 (writeConsole).
enum class StreamKind { kFile, kTerminal, kConsole };

// What file is. POSIX: kTerminal or kFile. Windows: kConsole or kFile.
StreamKind streamKind(FileHandle file);

// The character set of terminals.
enum class TerminalCharset {
  // Shift-JIS (SHIFT_JIS, CP932, WINDOWS-31J, ...), or a set that the
  // system cannot convert to: the terminal gets code page 932 as it is.
  kShiftJis,
  // UTF-8; also the ASCII of the C or POSIX locale, or a locale that the
  // system lacks, as such terminals are UTF-8 in practice.
  kUtf8,
  // Another set that the system converts to (EUC-JP, say), with
  // toTerminalCharset.
  kConverted,
};

// The character set of terminals: POSIX, the one of the locale that the
// environment names for character types (LC_ALL, LC_CTYPE, LANG), looked
// up at the first call; memory that runs out there is handled as operator
// new handles it. Windows has consoles, not terminals: kShiftJis.
TerminalCharset terminalCharset();

// The room toTerminalCharset needs: a character and the shifts around it.
inline constexpr std::size_t kTerminalCharsetRoom = 16;

// Converts code page 932 text into the character set of terminals when it
// is kConverted: whole characters from the start of *text into the room
// bytes at out, until *text is empty, out has no room for more, or the
// next character is one that the set lacks or no character at all, which
// sets *lacking (else it is cleared). Removes what it converted from *text
// and returns the end of what it wrote, which begins and ends in the set's
// initial state. REQUIRES: room of at least kTerminalCharsetRoom.
char* toTerminalCharset(std::string_view* text, char* out, std::size_t room, bool* lacking);

// A one-line description of a system error number.
std::string errorText(int error);

// Memory for a large table that is filled once and then read: a block of
// at least bytes bytes (its contents unset), or nullptr when it cannot be
// had. On POSIX, unless built with AddressSanitizer (which watches the
// heap only), a block of kLargeBlock bytes or more is mapped on its own, on
// a 2 MiB boundary, and asks for huge pages where the system offers them
// (a hint, which the system may refuse): touching a fresh table a 4 KiB
// page at a time costs more than filling it, and its memory then rounds up
// to 2 MiB. Anything else comes from the heap.
inline constexpr std::size_t kLargeBlock = 512 * 1024;
void* allocateLarge(std::size_t bytes);
// Gives back a block of allocateLarge, with the size it was asked for;
// nullptr is ignored.
void releaseLarge(void* block, std::size_t bytes);

// The most memory the program could ever be given, in bytes: the smaller
// of its address-space limit and the system's memory with its swap
// (Windows: the system's commit limit). SIZE_MAX when neither is known.
std::size_t memoryLimit();

// The current time in seconds since 1970-01-01 00:00:00 UTC. *error (when
// given) is set to the system's error number when the clock cannot be read
// (0 is then returned), else to 0. Windows: the clock is always read.
std::int64_t currentTime(int* error = nullptr);

// The value of an environment variable, or nullptr when it is not set.
const char* environmentValue(const char* name);

}  // namespace os

#endif  // KORVEN_OS_OS_H_
