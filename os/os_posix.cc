// The operating-system seam on POSIX systems.
#include "os/os.h"

#include "os/os_testing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <new>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sysinfo.h>
#endif
#include <unistd.h>
#include <vector>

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

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first executable called name in the directories of PATH, or "".
// An empty entry of PATH stands for the current directory.
std::string searchPath(std::string_view name) {
  const char* search = std::getenv("PATH");
  if (search == nullptr) return "";
  std::string_view rest(search);
  while (true) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += name;
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

std::string runningExecutable() {
  std::string path(PATH_MAX, '\0');
  while (true) {
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return "";
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool isRegularFile(int file) {
  struct stat info;
  return fstat(file, &info) == 0 && S_ISREG(info.st_mode);
}

// Opens path for reading, waiting for what the system waits for. A FIFO
// or device would be waited on as well, so the name is first opened as a
// path alone, which neither waits nor tells any lease holder, and only a
// regular file is then opened, as the very file found, through that
// handle. Returns the descriptor, or -1 with errno set.
int openRegularFileWaiting(const std::string& path) {
#if defined(O_PATH)
  int found = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (found < 0) return -1;
  int opened = -1;
  if (isRegularFile(found)) {
    std::string same_file = "/proc/self/fd/" + std::to_string(found);
    do {
      opened = open(same_file.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    // Without /proc the file found cannot be opened again: it is there,
    // but cannot be waited for.
    if (opened < 0 && errno == ENOENT) errno = EWOULDBLOCK;
  } else {
    errno = EINVAL;
  }
  int error = errno;
  close(found);
  errno = error;
  return opened;
#else
  (void)path;
  errno = EWOULDBLOCK;
  return -1;
#endif
}

// Waits until file can take more bytes. Returns 0, or an error number.
int waitUntilWritable(int file) {
  pollfd ready{file, POLLOUT, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

void prepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Output to a stream opened for reading fails, as output to a closed
    // stream would.
    int opened = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

std::string programPath(const char* started_as) {
  if (started_as != nullptr && *started_as != '\0') {
    std::string_view name(started_as);
    if (name.find('/') != std::string_view::npos) return std::string(name);
    std::string found = searchPath(name);
    if (!found.empty()) return found;
  }
  return runningExecutable();
}

std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string current(256, '\0');
  while (getcwd(current.data(), current.size()) == nullptr) {
    if (errno != ERANGE || current.size() > (1u << 20)) return path;
    current.resize(current.size() * 2);
  }
  current.resize(std::strlen(current.c_str()));
  std::string_view rest(path);
  while (rest == "." || rest.substr(0, 2) == "./") {
    rest.remove_prefix(rest.size() == 1 ? 1 : 2);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  if (rest.empty()) return current;
  if (current.back() != '/') current += '/';
  return current.append(rest);
}

std::array<bool, 256> pathLeadBytes() { return {}; }

OpenStatus openForReading(const std::string& path, FileHandle* file) {
  *file = kNoFile;
  // What the path names is checked before it is opened, so that a FIFO's
  // other end never sees a reader come and go, and again on what was
  // opened, in case the name was replaced in between.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? OpenStatus::kMissing : OpenStatus::kFailed;
  if (!S_ISREG(info.st_mode)) return OpenStatus::kFailed;
  int opened;
  do {
    opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  // A regular file that cannot be opened without waiting has a write lease
  // on it (a file server's, while a client writes the file): its holder
  // has now been asked to let go, which the system gives it at most
  // /proc/sys/fs/lease-break-time seconds for.
  if (opened < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) opened = openRegularFileWaiting(path);
  if (opened < 0) return errno == ENOENT ? OpenStatus::kMissing : OpenStatus::kFailed;
  if (!isRegularFile(opened) || fcntl(opened, F_SETFL, 0) != 0) {
    close(opened);
    return OpenStatus::kFailed;
  }
  *file = opened;
  return OpenStatus::kOpened;
}

OpenStatus createNew(const std::string& path, FileHandle* file) {
  *file = kNoFile;
  int opened;
  do {
    opened = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return OpenStatus::kFailed;
  *file = opened;
  return OpenStatus::kOpened;
}

CreateProspect createProspect(const std::string& directory, const std::string& path) {
  CreateProspect prospect;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      prospect.outlook = CreateOutlook::kExists;
      return prospect;
    }
    // O_CREAT with O_EXCL refuses a link, wherever it points.
    prospect.outlook = CreateOutlook::kDanglingLink;
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length >= 0) prospect.link_target.assign(target.data(), static_cast<std::size_t>(length));
    return prospect;
  }
  if (errno != ENOENT) {
    prospect.outlook = CreateOutlook::kDirectoryRefuses;
    prospect.error = errno;
    return prospect;
  }
  // A new name needs the right to write the directory and to search it;
  // access also tells of a read-only file system and an immutable
  // directory.
  if (access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) != 0) {
    prospect.outlook = CreateOutlook::kDirectoryRefuses;
    prospect.error = errno;
  }
  return prospect;
}

void closeFile(FileHandle file) {
  if (file != kNoFile) close(file);
}

bool fileSize(FileHandle file, std::int64_t* size) {
  off_t end = lseek(file, 0, SEEK_END);
  if (end < 0) return false;
  *size = static_cast<std::int64_t>(end);
  return true;
}

std::size_t readAt(FileHandle file, void* buffer, std::size_t size, std::int64_t offset, int* error) {
  if (error != nullptr) *error = 0;
  if (offset < 0) {
    if (error != nullptr) *error = EINVAL;
    return 0;
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = pread(file, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      if (error != nullptr) *error = errno;
      break;  // with the bytes that arrived before the failure
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

int writeAll(FileHandle file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (std::string* captured = capturedBytes(file)) {
    captured->append(reinterpret_cast<const char*>(bytes), size);
    return 0;
  }
  while (size > 0) {
    ssize_t put = write(file, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      if (int error = waitUntilWritable(file); error != 0) return error;
      continue;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int writeConsole(FileHandle, const char16_t*, std::size_t) { return ENOTTY; }

namespace {

// The character set of terminals, and the converter into it when it is
// kConverted.
struct TerminalSet {
  TerminalCharset charset = TerminalCharset::kShiftJis;
  iconv_t to = reinterpret_cast<iconv_t>(-1);
  // Whether the converter writes ASCII as it is, so that ASCII (the
  // progress, most of a report's rows) can go without it.
  bool keeps_ascii = false;
};

// Whether to writes ASCII as it is, from its initial state.
bool keepsAscii(iconv_t to) {
  char probe[] = "?#09AZaz\\~\r\n";
  char* in = probe;
  std::size_t in_left = sizeof probe - 1;
  char converted[64];
  char* out = converted;
  std::size_t out_left = sizeof converted;
  bool kept = iconv(to, &in, &in_left, &out, &out_left) == 0 &&
              static_cast<std::size_t>(out - converted) == sizeof probe - 1 &&
              std::memcmp(converted, probe, sizeof probe - 1) == 0;
  iconv(to, nullptr, nullptr, nullptr, nullptr);
  return kept;
}

// Memory that the C library could not have for a call: handled as
// operator new handles it, by the new-handler (korven's ends the run
// abnormally) or, where none is set, by throwing std::bad_alloc. Returns
// when the handler returns, for the call to be made again.
void memoryRanOut() {
  std::new_handler handler = std::get_new_handler();
  if (handler == nullptr) throw std::bad_alloc();
  handler();
}

// The character set of the locale the environment names for character
// types, without making it the program's locale; "" when the system has
// no such locale. Memory that runs out is not taken for a missing locale,
// which would show the texts in another character set.
std::string localeCharset() {
  locale_t named;
  while ((named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) == static_cast<locale_t>(0) &&
         errno == ENOMEM) {
    memoryRanOut();
  }
  if (named == static_cast<locale_t>(0)) return "";
  std::string charset = nl_langinfo_l(CODESET, named);
  freelocale(named);
  return charset;
}

// The name's letters and digits, in capitals: "Shift_JIS" and "SHIFT-JIS"
// both give "SHIFTJIS".
std::string plainName(std::string_view name) {
  std::string plain;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') plain += static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) plain += c;
  }
  return plain;
}

bool isShiftJis(const std::string& plain) {
  for (const char* name :
       {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI", "CSSHIFTJIS", "CSWINDOWS31J"}) {
    if (plain == name) return true;
  }
  return false;
}

bool isAscii(const std::string& plain) {
  return plain.empty() || plain == "ANSIX341968" || plain == "ASCII" || plain == "USASCII";
}

TerminalSet findTerminalSet(const std::string& name) {
  TerminalSet set;
  std::string plain = plainName(name);
  if (isShiftJis(plain)) return set;
  if (isAscii(plain) || plain == "UTF8") {
    set.charset = TerminalCharset::kUtf8;
    return set;
  }
  // The text is converted from code page 932 as Windows has it, not from
  // the C library's SHIFT_JIS, which takes 5C for the yen sign, 7E for the
  // overline and 81 60 for a wave dash other than the full-width tilde.
  // Memory that runs out is not taken for a set that cannot be converted
  // to, which would send the bytes as they are.
  while ((set.to = iconv_open(name.c_str(), "CP932")) == reinterpret_cast<iconv_t>(-1) && errno == ENOMEM) {
    memoryRanOut();
  }
  if (set.to == reinterpret_cast<iconv_t>(-1)) return set;
  set.charset = TerminalCharset::kConverted;
  set.keeps_ascii = keepsAscii(set.to);
  return set;
}

TerminalSet& terminalSet() {
  static TerminalSet set = findTerminalSet(localeCharset());
  return set;
}

}  // namespace

StreamKind streamKind(FileHandle file) {
  return isatty(file) == 1 ? StreamKind::kTerminal : StreamKind::kFile;
}

TerminalCharset terminalCharset() { return terminalSet().charset; }

FileHandle captureForTesting(std::string* bytes) {
  captures().push_back(bytes);
  return kFirstCapture - static_cast<FileHandle>(captures().size() - 1);
}

void setTerminalCharsetForTesting(const char* name) {
  TerminalSet& set = terminalSet();
  if (set.to != reinterpret_cast<iconv_t>(-1)) iconv_close(set.to);
  set = findTerminalSet(name != nullptr ? name : localeCharset());
}

char* toTerminalCharset(std::string_view* text, char* out, std::size_t room, bool* lacking) {
  *lacking = false;
  const TerminalSet& set = terminalSet();
  if (set.charset != TerminalCharset::kConverted || text->empty()) return out;
  if (set.keeps_ascii) {
    // ASCII at the start, where the set is in its initial state, as it is.
    std::size_t most = std::min(text->size(), room - kTerminalCharsetRoom);
    std::size_t ascii = 0;
    while (ascii < most && static_cast<unsigned char>((*text)[ascii]) < 0x80) ++ascii;
    std::memcpy(out, text->data(), ascii);
    out += ascii;
    room -= ascii;
    text->remove_prefix(ascii);
    if (text->empty()) return out;
  }
  // Room is kept for the return to the initial state, where the set has
  // shifts.
  constexpr std::size_t kShiftRoom = kTerminalCharsetRoom / 2;
  iconv(set.to, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text->data());
  std::size_t in_left = text->size();
  std::size_t out_left = room - kShiftRoom;
  // Stops at the end, when out is full (E2BIG), or before a character that
  // the set lacks or that is none (EILSEQ, EINVAL).
  if (iconv(set.to, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) && errno != E2BIG) {
    *lacking = true;
  }
  out_left += kShiftRoom;
  iconv(set.to, nullptr, nullptr, &out, &out_left);
  text->remove_prefix(text->size() - in_left);
  return out;
}

PathName pathName(const std::string& path) {
  PathName name;
  std::string charset = localeCharset();
  if (isAscii(plainName(charset))) charset = "UTF-8";
  // A set the C library cannot convert from is taken for UTF-8, as
  // terminals take it.
  iconv_t from = reinterpret_cast<iconv_t>(-1);
  for (const std::string& set : {charset, std::string("UTF-8")}) {
    while ((from = iconv_open("UTF-8", set.c_str())) == reinterpret_cast<iconv_t>(-1) && errno == ENOMEM) {
      memoryRanOut();
    }
    if (from != reinterpret_cast<iconv_t>(-1)) break;
  }
  if (from == reinterpret_cast<iconv_t>(-1)) {
    // No converter at all: the ASCII bytes, and U+FFFD for the others.
    for (char c : path) {
      bool ascii = static_cast<unsigned char>(c) < 0x80;
      name.utf8 += ascii ? std::string_view(&c, 1) : std::string_view("\xEF\xBF\xBD");
      name.exact = name.exact && ascii;
    }
    return name;
  }
  char* in = const_cast<char*>(path.data());
  std::size_t in_left = path.size();
  char block[256];
  while (true) {
    char* out = block;
    std::size_t out_left = sizeof block;
    std::size_t done = iconv(from, &in, &in_left, &out, &out_left);
    int error = errno;
    name.utf8.append(block, static_cast<std::size_t>(out - block));
    if (done != static_cast<std::size_t>(-1) || in_left == 0) break;
    if (error == E2BIG && out != block) continue;
    // A byte that begins no character of the set (EILSEQ), or a character
    // cut short at the end (EINVAL): one U+FFFD for the byte, and on.
    name.utf8 += "\xEF\xBF\xBD";
    name.exact = false;
    ++in;
    --in_left;
    iconv(from, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(from);
  return name;
}

std::string errorText(int error) { return std::strerror(error); }

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// The size mapped for a large block of bytes bytes: whole huge pages.
std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocateLarge(std::size_t bytes) {
  if (bytes < kLargeBlock || kHeapOnly) return std::malloc(bytes == 0 ? 1 : bytes);
  if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  // One huge page more than needed is mapped, and what lies before the
  // first 2 MiB boundary and after the block is given back.
  std::size_t size = mappedSize(bytes);
  void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(mapped);
  std::uintptr_t block = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  if (block > start) munmap(mapped, block - start);
  if (std::uintptr_t end = start + size + kHugePage; end > block + size) {
    munmap(reinterpret_cast<void*>(block + size), end - (block + size));
  }
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(block), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(block);
}

void releaseLarge(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kLargeBlock || kHeapOnly) {
    std::free(block);
  } else {
    munmap(block, mappedSize(bytes));
  }
}

std::size_t memoryLimit() {
  std::uint64_t limit = SIZE_MAX;
  struct rlimit address_space;
  if (getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY) {
    limit = std::min<std::uint64_t>(limit, address_space.rlim_cur);
  }
#if defined(__linux__)
  struct sysinfo system;
  if (sysinfo(&system) == 0 && system.totalram > 0) {
    std::uint64_t unit = system.mem_unit == 0 ? 1 : system.mem_unit;
    std::uint64_t pages = static_cast<std::uint64_t>(system.totalram) + system.totalswap;
    if (pages <= UINT64_MAX / unit) limit = std::min(limit, pages * unit);
  }
#endif
  return static_cast<std::size_t>(limit);
}

std::int64_t currentTime(int* error) {
  // time() fails with -1 and errno set (EOVERFLOW where time_t is 32 bits
  // and the year 2038 has passed); -1 with errno untouched is 1969's last
  // second.
  errno = 0;
  std::time_t now = std::time(nullptr);
  int failed = now == static_cast<std::time_t>(-1) ? errno : 0;
  if (error != nullptr) *error = failed;
  return failed != 0 ? 0 : static_cast<std::int64_t>(now);
}

const char* environmentValue(const char* name) { return std::getenv(name); }

}  // namespace os
