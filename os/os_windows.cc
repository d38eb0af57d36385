// The operating-system seam on Windows, with the ANSI functions of Win32:
// paths are bytes of the system's ANSI code page, as DOS paths were bytes
// of the DOS code page.
#include "os/os.h"

#include "os/os_testing.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The C runtime hands over the arguments as the command line splits them,
// without expanding wildcards, as DOS did.
extern "C" {
int _dowildcard = 0;
}

namespace os {
namespace {

// The stand-ins of captureForTesting: handle kFirstCapture - k writes to
// captures()[k].
constexpr FileHandle kFirstCapture = -1000;

std::vector<std::string*>& captures() {
  static std::vector<std::string*> bytes;
  return bytes;
}

// The bytes that stand in for file, or nullptr when it is no capture.
std::string* capturedBytes(FileHandle file) {
  if (file > kFirstCapture) return nullptr;
  auto k = static_cast<std::size_t>(kFirstCapture - file);
  return k < captures().size() ? captures()[k] : nullptr;
}

// Other programs may read, write, extend, rename and delete the files
// while korven has them open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The largest piece handed to one ReadFile or WriteFile.
constexpr DWORD kLargestTransfer = 1u << 30;

HANDLE toHandle(FileHandle file) {
  if (file == kStandardOutput) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (file == kStandardError) return GetStdHandle(STD_ERROR_HANDLE);
  return reinterpret_cast<HANDLE>(file);
}

bool isMissingHandle(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// A regular file: on a disk, and not a directory.
bool isRegularFile(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

OpenStatus open(const std::string& path, DWORD disposition, FileHandle* file) {
  *file = kNoFile;
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return disposition == OPEN_EXISTING && isMissingError(GetLastError()) ? OpenStatus::kMissing
                                                                          : OpenStatus::kFailed;
  }
  if (!isRegularFile(handle)) {
    CloseHandle(handle);
    return OpenStatus::kFailed;
  }
  *file = reinterpret_cast<FileHandle>(handle);
  return OpenStatus::kOpened;
}

// One WriteConsoleW of length code units of UTF-16. Returns 0 with *put
// set to the units the console took, or the system's error number.
int writeConsolePart(FileHandle console, const char16_t* units, std::uint32_t length, std::uint32_t* put) {
  // UTF-16 is what WriteConsoleW takes as wchar_t, which Windows makes 16 bits.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  DWORD taken = 0;
  BOOL ok = WriteConsoleW(reinterpret_cast<HANDLE>(console), reinterpret_cast<const wchar_t*>(units), length,
                          &taken, nullptr);
  *put = ok ? taken : 0;
  return ok ? 0 : static_cast<int>(GetLastError());
}

// What writeConsole writes each part with: writeConsolePart, or what a
// test stands in for it (setConsoleForTesting).
ConsoleWriteForTesting console_write = &writeConsolePart;

// What stands in for ReadFile in a test (setReadForTesting), or null.
ReadForTesting test_read = nullptr;

// One ReadFile of part bytes at offset. Returns 0 with *got set (0 at the
// end of the file), or the system's error number.
DWORD readPart(HANDLE handle, void* buffer, DWORD part, std::uint64_t offset, DWORD* got) {
  *got = 0;
  if (test_read != nullptr) {
    std::uint32_t read = 0;
    int failure = test_read(reinterpret_cast<FileHandle>(handle), buffer, part, offset, &read);
    *got = read;
    return static_cast<DWORD>(failure);
  }
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (!ReadFile(handle, buffer, part, got, &position)) return GetLastError();
  return 0;
}

DWORD writeFileBytes(HANDLE handle, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD part = size < kLargestTransfer ? static_cast<DWORD>(size) : kLargestTransfer;
    DWORD put = 0;
    if (!WriteFile(handle, bytes, part, &put, nullptr)) return GetLastError();
    if (put == 0) {
      // A pipe in non-blocking mode that is full: wait for its reader.
      Sleep(1);
      continue;
    }
    bytes += put;
    size -= put;
  }
  return 0;
}

bool isConsole(HANDLE handle) {
  DWORD mode;
  return !isMissingHandle(handle) && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void prepareStandardStreams() {
  // No message box asks about a drive that is not ready; the open fails.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string programPath(const char* /*started_as*/) {
  std::string path(MAX_PATH, '\0');
  while (true) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    // A path that fills the buffer may have been cut: try a larger one.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 0x7FFFFFFF / 2) return "";
    path.resize(path.size() * 2);
  }
}

std::string absolutePath(const std::string& path) {
  if (path.empty()) return path;
  // A drive alone is where its files lie from its root: C: holds C:\KT.BIN.
  std::string named = path.size() == 2 && path[1] == ':' ? path + "\\" : path;
  DWORD size = GetFullPathNameA(named.c_str(), 0, nullptr, nullptr);
  if (size == 0) return named;
  std::string full(size, '\0');
  DWORD length = GetFullPathNameA(named.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return named;
  full.resize(length);
  return full;
}

namespace {

// The code page of file names: the system's ANSI code page, unless a test
// chose another.
UINT path_code_page = CP_ACP;

}  // namespace

PathName pathName(const std::string& path) {
  PathName name;
  if (path.empty()) return name;
  // Each character of the ANSI code page in UTF-16, and from there in
  // UTF-8; a byte that forms none fails the strict conversion, and the
  // lenient one then gives it U+FFFD.
  DWORD strict = MB_ERR_INVALID_CHARS;
  int size = path.size() > 0x7FFFFFFF ? 0 : static_cast<int>(path.size());
  int units = MultiByteToWideChar(path_code_page, strict, path.data(), size, nullptr, 0);
  if (units == 0) {
    name.exact = false;
    strict = 0;
    units = MultiByteToWideChar(path_code_page, strict, path.data(), size, nullptr, 0);
  }
  if (units == 0) return name;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(path_code_page, strict, path.data(), size, wide.data(), units);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  name.utf8.assign(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, name.utf8.data(), bytes, nullptr, nullptr);
  return name;
}

FileHandle captureForTesting(std::string* bytes) {
  captures().push_back(bytes);
  return kFirstCapture - static_cast<FileHandle>(captures().size() - 1);
}

void setConsoleForTesting(ConsoleWriteForTesting write) {
  console_write = write != nullptr ? write : &writeConsolePart;
}

void setReadForTesting(ReadForTesting read) { test_read = read; }

void setPathCodePageForTesting(unsigned code_page) { path_code_page = code_page == 0 ? CP_ACP : code_page; }

std::array<bool, 256> pathLeadBytes() {
  std::array<bool, 256> lead{};
  CPINFO info;
  if (!GetCPInfo(path_code_page, &info)) return lead;
  for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] != 0 || info.LeadByte[i + 1] != 0); i += 2) {
    for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) lead[byte] = true;
  }
  return lead;
}

OpenStatus openForReading(const std::string& path, FileHandle* file) {
  return open(path, OPEN_EXISTING, file);
}

OpenStatus createNew(const std::string& path, FileHandle* file) { return open(path, CREATE_NEW, file); }

CreateProspect createProspect(const std::string& directory, const std::string& path) {
  CreateProspect prospect;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A link (a reparse point) that the open found nothing behind.
    prospect.outlook = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? CreateOutlook::kDanglingLink
                                                                        : CreateOutlook::kExists;
    return prospect;
  }
  if (DWORD error = GetLastError(); !isMissingError(error)) {
    prospect.outlook = CreateOutlook::kDirectoryRefuses;
    prospect.error = static_cast<int>(error);
    return prospect;
  }
  std::string named = directory.empty() ? std::string(".") : directory;
  if (named.size() == 2 && named[1] == ':') named += '\\';
  // The right to add a file to the directory, as the directory's security
  // descriptor grants it to this process's token.
  DWORD needed = 0;
  SECURITY_INFORMATION asked =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  GetFileSecurityA(named.c_str(), asked, nullptr, 0, &needed);
  if (needed == 0) return prospect;  // no descriptor to be had: nothing tells against it
  std::string descriptor(needed, '\0');
  HANDLE process_token = nullptr;
  HANDLE token = nullptr;
  if (GetFileSecurityA(named.c_str(), asked, descriptor.data(), needed, &needed) &&
      OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token) &&
      DuplicateToken(process_token, SecurityImpersonation, &token)) {
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = FILE_ADD_FILE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges;
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges, &privileges_size, &granted,
                    &allowed) &&
        !allowed) {
      prospect.outlook = CreateOutlook::kDirectoryRefuses;
      prospect.error = ERROR_ACCESS_DENIED;
    }
  }
  if (token != nullptr) CloseHandle(token);
  if (process_token != nullptr) CloseHandle(process_token);
  return prospect;
}

void closeFile(FileHandle file) {
  if (file != kNoFile) CloseHandle(toHandle(file));
}

bool fileSize(FileHandle file, std::int64_t* size) {
  HANDLE handle = toHandle(file);
  LARGE_INTEGER stated;
  if (!GetFileSizeEx(handle, &stated)) return false;
  *size = static_cast<std::int64_t>(stated.QuadPart);
  return true;
}

std::size_t readAt(FileHandle file, void* buffer, std::size_t size, std::int64_t offset, int* error) {
  if (error != nullptr) *error = 0;
  if (offset < 0) {
    if (error != nullptr) *error = ERROR_NEGATIVE_SEEK;
    return 0;
  }
  HANDLE handle = toHandle(file);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    std::uint64_t at = static_cast<std::uint64_t>(offset) + done;
    DWORD part = size - done < kLargestTransfer ? static_cast<DWORD>(size - done) : kLargestTransfer;
    DWORD got = 0;
    if (DWORD failure = readPart(handle, bytes + done, part, at, &got); failure != 0) {
      if (failure == ERROR_HANDLE_EOF) break;
      if (error != nullptr) *error = static_cast<int>(failure);
      break;  // with the bytes that arrived before the failure
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

int writeAll(FileHandle file, const void* data, std::size_t size) {
  if (std::string* captured = capturedBytes(file)) {
    captured->append(static_cast<const char*>(data), size);
    return 0;
  }
  HANDLE handle = toHandle(file);
  if (isMissingHandle(handle)) {
    // Progress without an error stream is not shown; a report without a
    // standard output is not written.
    return file == kStandardError ? 0 : static_cast<int>(ERROR_INVALID_HANDLE);
  }
  return static_cast<int>(writeFileBytes(handle, static_cast<const unsigned char*>(data), size));
}

int writeConsole(FileHandle file, const char16_t* text, std::size_t length) {
  auto console = reinterpret_cast<FileHandle>(toHandle(file));
  while (length > 0) {
    auto part = static_cast<std::uint32_t>(length < kLargestTransfer ? length : kLargestTransfer);
    std::uint32_t put = 0;
    if (int failure = console_write(console, text, part, &put); failure != 0) return failure;
    if (put == 0) return static_cast<int>(ERROR_WRITE_FAULT);
    text += put;
    length -= put;
  }
  return 0;
}

StreamKind streamKind(FileHandle file) {
  return isConsole(toHandle(file)) ? StreamKind::kConsole : StreamKind::kFile;
}

TerminalCharset terminalCharset() { return TerminalCharset::kShiftJis; }

char* toTerminalCharset(std::string_view*, char* out, std::size_t, bool* lacking) {
  *lacking = false;
  return out;
}

std::string errorText(int error) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
      nullptr);
  std::string message;
  if (length > 0 && text != nullptr) message.assign(text, length);
  if (text != nullptr) LocalFree(text);
  // One line: the system's texts end in CR LF, often after a full stop.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

std::int64_t currentTime(int* error) {
  if (error != nullptr) *error = 0;
  // 100-nanosecond intervals since 1601-01-01 00:00:00 UTC.
  constexpr std::int64_t kIntervalsPerSecond = 10000000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  std::int64_t intervals =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return intervals / kIntervalsPerSecond - kSecondsFrom1601To1970;
}

// The heap serves tables of every size: they gain nothing from their own
// mapping here.

void* allocateLarge(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }

void releaseLarge(void* block, std::size_t) { std::free(block); }

std::size_t memoryLimit() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return SIZE_MAX;
  std::uint64_t limit =
      status.ullTotalVirtual < status.ullTotalPageFile ? status.ullTotalVirtual : status.ullTotalPageFile;
  return limit > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(limit);
}

const char* environmentValue(const char* name) { return std::getenv(name); }

}  // namespace os
