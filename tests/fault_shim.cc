// A library that the end-to-end tests preload into korven (LD_PRELOAD) to
// make the system's calls fail as they fail on a real system, with no root
// and no real fault. It has three ways of doing so.
//
// The N-th call of one function (the fault sweep, tests/fault_sweep_test.cc):
//   KORVEN_FAULT_CALL    NAME:N:ERROR, or NAME:N+:ERROR: the N-th call (from
//                        1) of the function NAME fails with ERROR, or with
//                        "+" that call and every one after it; NAME:out+:ERROR:
//                        every call after the first write to standard output
//                        that wrote a byte (a report that has begun to go out).
//                        ERROR is an
//                        error name (ENOMEM, EIO, ...) or "short", for the
//                        calls that can do less than they were asked: a read
//                        or write of half the bytes (at least one); an iconv
//                        given half the room for its output, which then stops
//                        with E2BIG as a full output buffer makes it stop.
//   KORVEN_FAULT_COUNTS  a file into which, when the program ends, the number
//                        of calls of each function is written, "NAME COUNT"
//                        a line, for the functions that were called.
//   KORVEN_FAULT_LOG     a file to which a line is added for each call made
//                        to fail, "fault NAME N ERROR" (for a write also
//                        " fd=FD"), and, when the program ends through exit()
//                        (main's return) while threads that it started still
//                        run their functions, "threads COUNT".
//   KORVEN_FAULT_NOW     seconds since 1970 that time() and clock_gettime()
//                        of CLOCK_REALTIME give, so that runs can be compared
//                        byte for byte without another preloaded library.
//   KORVEN_FAULT_TRAP    1: the call made to fail first raises SIGTRAP, for
//                        a debugger to show where it was made (by hand only).
// The calls counted are korven's and those that the C library makes on its
// behalf through these functions (the memory that pthread_create takes for
// a thread, say), from the moment this library is set up, before korven's
// own start-up code (its static objects, the C++ runtime's among them in
// the plain build, which links it in) runs. Left out, each for a reason:
//   - what runs before that: the dynamic loader and the C library start
//     up (they make none of these calls in the plain build), and in the
//     sanitizers' build, which links the shared C++ runtime, that runtime's
//     own start-up (about a hundred allocations for its static objects): a
//     C++ runtime that cannot start is no run of korven's to judge;
//   - the calls that this library makes itself;
//   - the calls made on a thread before it runs the function it was started
//     for: the sanitizers' runtime setting the thread up, whose allocation
//     in pthread_getattr_np it cannot do without and ends the program on
//     (a CHECK that fails);
//   - the allocations that the C library makes inside newlocale and
//     iconv_open: some of those that fail it reports as a locale that does
//     not exist (ENOENT) or a conversion it does not have (EINVAL), which
//     korven must take as such, so that they cannot be told from a system
//     without that locale or conversion; memory that these two report as
//     running out (ENOMEM) is swept as a failure of newlocale and
//     iconv_open themselves.
//
// Reads of one file from a chosen byte on, as a failing disk fails them:
//   KORVEN_FAULT_FILE   the file whose reads fail (compared by device and inode)
//   KORVEN_FAULT_AT     the first byte that cannot be read: a read that starts
//                       before it gets the bytes up to it, one that starts at
//                       or after it fails
//   KORVEN_FAULT_ERRNO  the error number of a failed read (default EIO)
//   KORVEN_FAULT_TIMES  how many reads fail, after which reads succeed
//                       (default: all of them; 0: none)
//   KORVEN_FAULT_RESIZE N:SIZE[,N:SIZE...]: before the N-th read (from 1) of
//                       the file, it is cut or grown (with zeros) to SIZE
//                       bytes, as another program that rewrites it would
//                       while korven reads it
//
// One write, as a flaky disk or network file system fails it once:
//   KORVEN_FAULT_WRITE  FD:N:ERRNO: the N-th write (from 1) to descriptor FD
//                       fails with the error number ERRNO
//
// Every other call goes on to the C library (or the sanitizers' runtime)
// as it would. The library needs no C++ runtime and none of it is built
// with the sanitizers, so that it can stand in front of theirs.
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// The functions whose calls are counted, and the errors they can be made
// to fail with.

enum Function {
  kOpen,
  kOpenAt,
  kStat,
  kFstat,
  kLseek,
  kRead,
  kPread,
  kWrite,
  kClose,
  kMmap,
  kMunmap,
  kMadvise,
  kPthreadCreate,
  kMalloc,
  kCalloc,
  kRealloc,
  kAlignedAlloc,
  kPosixMemalign,
  kMemalign,
  kIconvOpen,
  kIconv,
  kNewlocale,
  kTime,
  kClockGettime,
  kReadlink,
  kAccess,
  kFunctionCount
};

constexpr const char* kFunctionNames[kFunctionCount] = {
    "open",      "openat",  "stat",          "fstat",          "lseek",    "read",           "pread",
    "write",     "close",   "mmap",          "munmap",         "madvise",  "pthread_create", "malloc",
    "calloc",    "realloc", "aligned_alloc", "posix_memalign", "memalign", "iconv_open",     "iconv",
    "newlocale", "time",    "clock_gettime", "readlink",       "access"};

// The error of a call that does part of its work instead of failing.
constexpr int kShort = -1;

struct ErrorName {
  const char* name;
  int error;
};

constexpr ErrorName kErrorNames[] = {{"short", kShort},        {"E2BIG", E2BIG},   {"EACCES", EACCES},
                                     {"EAGAIN", EAGAIN},       {"EBADF", EBADF},   {"EEXIST", EEXIST},
                                     {"EFBIG", EFBIG},         {"EILSEQ", EILSEQ}, {"EINTR", EINTR},
                                     {"EINVAL", EINVAL},       {"EIO", EIO},       {"ELOOP", ELOOP},
                                     {"EMFILE", EMFILE},       {"ENFILE", ENFILE}, {"ENOENT", ENOENT},
                                     {"ENOMEM", ENOMEM},       {"ENOSPC", ENOSPC}, {"ENOTDIR", ENOTDIR},
                                     {"EOVERFLOW", EOVERFLOW}, {"EPERM", EPERM},   {"EPIPE", EPIPE},
                                     {"ESTALE", ESTALE}};

const char* errorName(int error) {
  for (const ErrorName& e : kErrorNames) {
    if (e.error == error) return e.name;
  }
  return "?";
}

int errorNamed(const char* name) {
  for (const ErrorName& e : kErrorNames) {
    if (std::strcmp(e.name, name) == 0) return e.error;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The library's own calls.

// Whether the calls of this thread are the library's own: not counted, and
// never made to fail. Initial-exec: a thread-local of a library loaded at
// start-up lies in the static block, which is read without allocating.
__attribute__((tls_model("initial-exec"))) thread_local bool inside = false;

// Whether the current thread runs the program's own code: the first
// thread from the library's set-up on, a started one once it runs the
// function it was started for (see the top of the file).
__attribute__((tls_model("initial-exec"))) thread_local bool program_thread = false;

// Whether the current thread is inside the C library's newlocale or
// iconv_open, whose allocations are not counted (see the top of the file).
__attribute__((tls_model("initial-exec"))) thread_local bool inside_locale_setup = false;

// Marks the calls of the current thread as the library's own while it lives.
class Inside {
 public:
  Inside() : was_(inside) { inside = true; }
  ~Inside() { inside = was_; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  bool was_;
};

// The next definition of name after this library's: the C library's, or
// the sanitizers' in front of it.
template <typename F>
F next(const char* name) {
  Inside own;
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The function that one of this library's stands in front of, looked up at
// its first use. Constant-initialised, so that it needs no guard of the C++
// runtime.
class Real {
 public:
  explicit constexpr Real(const char* name) : name_(name) {}
  template <typename F>
  F get() {
    void* found = function_.load(std::memory_order_acquire);
    if (found == nullptr) {
      found = next<void*>(name_);
      function_.store(found, std::memory_order_release);
    }
    return reinterpret_cast<F>(found);
  }

 private:
  const char* name_;
  std::atomic<void*> function_{nullptr};
};

// Writes to a file of the library's own straight through the system, so
// that nothing of it is counted or can fail on purpose.
void writeToFile(const char* path, const char* text, std::size_t size, bool append) {
  if (path == nullptr) return;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, 0644));
  if (fd < 0) return;
  syscall(SYS_write, fd, text, size);
  syscall(SYS_close, fd);
}

// A line of text, made without the C library's formatting, which may
// allocate.
class Line {
 public:
  Line& text(const char* t) {
    while (*t != '\0' && size_ < sizeof bytes_) bytes_[size_++] = *t++;
    return *this;
  }
  Line& number(long value) {
    char digits[24];
    int count = 0;
    unsigned long magnitude =
        value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) text("-");
    while (count > 0 && size_ < sizeof bytes_) bytes_[size_++] = digits[--count];
    return *this;
  }
  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  char bytes_[256];
  std::size_t size_ = 0;
};

// ---------------------------------------------------------------------------
// The count of calls and the one to fail.

struct CallFault {
  int function = -1;  // -1: none
  long nth = 0;
  bool onward = false;        // that call and every later one
  bool after_output = false;  // every call after standard output was first written
  int error = 0;
};

CallFault call_fault;
std::int64_t fixed_now = -1;  // KORVEN_FAULT_NOW, or -1
const char* counts_path = nullptr;
const char* log_path = nullptr;
bool trap = false;

// Counting starts once the library is set up and ends when it reports.
std::atomic<bool> counting{false};
// Whether a write to standard output has written a byte.
std::atomic<bool> output_written{false};
std::atomic<long> calls[kFunctionCount];

// The number of the call that failsNow last made fail on this thread.
__attribute__((tls_model("initial-exec"))) thread_local long failing_call = 0;

bool isAllocation(Function function) {
  return function == kMalloc || function == kCalloc || function == kRealloc || function == kAlignedAlloc ||
         function == kPosixMemalign || function == kMemalign;
}

// Counts a call of function; true when it is to fail, which the log notes
// (with the descriptor fd of a write).
bool failsNow(Function function, int fd = -1) {
  if (inside || !program_thread || !counting.load(std::memory_order_relaxed)) return false;
  if (inside_locale_setup && isAllocation(function)) return false;
  long n = calls[function].fetch_add(1, std::memory_order_relaxed) + 1;
  if (call_fault.function != function) return false;
  if (call_fault.after_output) {
    if (!output_written.load()) return false;
  } else if (n != call_fault.nth && !(call_fault.onward && n > call_fault.nth)) {
    return false;
  }
  failing_call = n;
  Inside own;
  Line line;
  line.text("fault ").text(kFunctionNames[function]).text(" ").number(n).text(" ");
  line.text(errorName(call_fault.error));
  if (fd >= 0) line.text(" fd=").number(fd);
  line.text("\n");
  writeToFile(log_path, line.data(), line.size(), true);
  if (trap) {
    trap = false;
    syscall(SYS_tgkill, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), SIGTRAP);
  }
  return true;
}

// Sets errno to the fault's error and returns failure, for a call that
// fails with -1 (or null, or MAP_FAILED) and errno.
template <typename T>
T fail(T failure) {
  errno = call_fault.error;
  return failure;
}

// The counts into KORVEN_FAULT_COUNTS; counting ends.
void reportCounts() {
  Inside own;
  counting.store(false);
  if (counts_path == nullptr) return;
  char text[4096];
  std::size_t size = 0;
  for (int f = 0; f < kFunctionCount; ++f) {
    long count = calls[f].load();
    if (count == 0) continue;
    Line line;
    line.text(kFunctionNames[f]).text(" ").number(count).text("\n");
    if (size + line.size() > sizeof text) break;
    std::memcpy(text + size, line.data(), line.size());
    size += line.size();
  }
  writeToFile(counts_path, text, size, false);
}

// KORVEN_FAULT_CALL read: NAME:N[+]:ERROR; none when it is not set or
// cannot be read.
CallFault readCallFault() {
  CallFault fault;
  const char* setting = std::getenv("KORVEN_FAULT_CALL");
  if (setting == nullptr) return fault;
  const char* colon = std::strchr(setting, ':');
  if (colon == nullptr) return fault;
  int function = -1;
  for (int f = 0; f < kFunctionCount; ++f) {
    std::size_t length = std::strlen(kFunctionNames[f]);
    if (static_cast<std::size_t>(colon - setting) == length &&
        std::strncmp(setting, kFunctionNames[f], length) == 0) {
      function = f;
    }
  }
  char* end = nullptr;
  bool after_output = std::strncmp(colon + 1, "out+", 4) == 0;
  long nth = after_output ? 1 : std::strtol(colon + 1, &end, 10);
  if (after_output) end = const_cast<char*>(colon + 5);
  bool onward = after_output || *end == '+';
  if (onward && !after_output) ++end;
  if (function < 0 || nth < 1 || *end != ':') return fault;
  int error = errorNamed(end + 1);
  if (error == 0) return fault;
  fault.function = function;
  fault.nth = nth;
  fault.onward = onward;
  fault.after_output = after_output;
  fault.error = error;
  return fault;
}

// Half of size, at least one: what a short read or write does.
std::size_t half(std::size_t size) { return size > 1 ? size / 2 : size; }

// ---------------------------------------------------------------------------
// Reads of one file that fail from a chosen byte on (KORVEN_FAULT_FILE),
// and one write that fails (KORVEN_FAULT_WRITE).

struct FileFault {
  bool active = false;
  dev_t device = 0;
  ino_t inode = 0;
  long long at = 0;
  int error = EIO;
  long long times = -1;  // -1: without end
  const char* path = nullptr;
  const char* resize = nullptr;  // KORVEN_FAULT_RESIZE
  long long reads = 0;           // of the file so far
};
FileFault file_fault;

struct WriteFault {
  int fd = -1;  // -1: none
  long nth = 0;
  int error = 0;
};
WriteFault write_fault;
std::atomic<long> writes_to_fault_fd{0};

using StatFunction = int (*)(const char*, struct stat*);
using FstatFunction = int (*)(int, struct stat*);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);

Real real_stat("stat");
Real real_fstat("fstat");
Real real_pread("pread");
Real real_write("write");

FileFault readFileFault() {
  FileFault made;
  const char* file = std::getenv("KORVEN_FAULT_FILE");
  struct stat info;
  if (file == nullptr || real_stat.get<StatFunction>()(file, &info) != 0) return made;
  made.active = true;
  made.path = file;
  made.resize = std::getenv("KORVEN_FAULT_RESIZE");
  made.device = info.st_dev;
  made.inode = info.st_ino;
  if (const char* at = std::getenv("KORVEN_FAULT_AT")) made.at = std::atoll(at);
  if (const char* error = std::getenv("KORVEN_FAULT_ERRNO")) made.error = std::atoi(error);
  if (const char* times = std::getenv("KORVEN_FAULT_TIMES")) made.times = std::atoll(times);
  return made;
}

WriteFault readWriteFault() {
  WriteFault fault;
  const char* setting = std::getenv("KORVEN_FAULT_WRITE");
  if (setting == nullptr) return fault;
  char* end = nullptr;
  long fd = std::strtol(setting, &end, 10);
  if (*end != ':') return fault;
  long nth = std::strtol(end + 1, &end, 10);
  if (*end != ':') return fault;
  long error = std::strtol(end + 1, &end, 10);
  if (*end != '\0' || fd < 0 || nth < 1 || error < 1) return fault;
  fault.fd = static_cast<int>(fd);
  fault.nth = nth;
  fault.error = static_cast<int>(error);
  return fault;
}

bool isFaultyFile(int fd) {
  Inside own;
  struct stat info;
  return real_fstat.get<FstatFunction>()(fd, &info) == 0 && info.st_dev == file_fault.device &&
         info.st_ino == file_fault.inode;
}

// Before the read of the file that is the reads-th: the size that
// KORVEN_FAULT_RESIZE gives it then, or -1.
long long sizeBeforeRead(const char* resize, long long reads) {
  while (resize != nullptr && *resize != '\0') {
    char* end = nullptr;
    long long nth = std::strtoll(resize, &end, 10);
    if (*end != ':') return -1;
    long long size = std::strtoll(end + 1, &end, 10);
    if (nth == reads) return size;
    resize = *end == ',' ? end + 1 : nullptr;
  }
  return -1;
}

// A read of the faulty file from the byte that fails on: true, with
// *result set, when the fault decides what the read gives. The file is
// resized first where KORVEN_FAULT_RESIZE says.
bool fileFaultRead(int fd, void* buffer, size_t size, off_t offset, ssize_t* result) {
  FileFault& f = file_fault;
  if (!f.active || size == 0 || !isFaultyFile(fd)) return false;
  long long resized = sizeBeforeRead(f.resize, ++f.reads);
  if (resized >= 0) truncate(f.path, static_cast<off_t>(resized));
  if (f.times == 0) return false;
  if (offset < f.at) {
    long long room = f.at - offset;
    size_t part = static_cast<long long>(size) < room ? size : static_cast<size_t>(room);
    *result = real_pread.get<PreadFunction>()(fd, buffer, part, offset);
    return true;
  }
  if (f.times > 0) --f.times;
  errno = f.error;
  *result = -1;
  return true;
}

// ---------------------------------------------------------------------------
// The threads that the program starts, counted while their functions run.

std::atomic<long> running_threads{0};

struct ThreadStart {
  void* (*start)(void*);
  void* argument;
};

// Runs a started thread's function. A thread that ends through
// pthread_exit is still counted: korven's threads return.
void* threadStart(void* started) {
  ThreadStart what = *static_cast<ThreadStart*>(started);
  {
    Inside own;
    std::free(started);
  }
  program_thread = true;
  void* result = what.start(what.argument);
  running_threads.fetch_sub(1);
  return result;
}

// ---------------------------------------------------------------------------
// Set-up and the end.

__attribute__((constructor)) void setUp() {
  Inside own;
  call_fault = readCallFault();
  counts_path = std::getenv("KORVEN_FAULT_COUNTS");
  log_path = std::getenv("KORVEN_FAULT_LOG");
  if (const char* now = std::getenv("KORVEN_FAULT_NOW")) fixed_now = std::atoll(now);
  if (const char* stop = std::getenv("KORVEN_FAULT_TRAP")) trap = std::strcmp(stop, "1") == 0;
  file_fault = readFileFault();
  write_fault = readWriteFault();
  program_thread = true;
  counting.store(true);
}

// A normal end (main's return, or exit()): every thread that the program
// started must have ended by then.
__attribute__((destructor)) void tearDown() {
  Inside own;
  long threads = running_threads.load();
  reportCounts();
  if (threads > 0) {
    Line line;
    line.text("threads ").number(threads).text("\n");
    writeToFile(log_path, line.data(), line.size(), true);
  }
}

// ---------------------------------------------------------------------------
// The allocation functions. While dlsym looks up the real ones (and may
// allocate itself), a small static arena serves, whose blocks are never
// given back.

alignas(64) unsigned char arena[16384];
std::atomic<std::size_t> arena_used{0};

void* arenaAllocate(std::size_t size, std::size_t alignment = 16) {
  std::size_t at = arena_used.load();
  std::size_t start;
  do {
    start = (at + alignment - 1) / alignment * alignment;
    if (start > sizeof arena || size > sizeof arena - start) return nullptr;
  } while (!arena_used.compare_exchange_weak(at, start + size));
  return arena + start;
}

bool fromArena(const void* block) {
  auto* byte = static_cast<const unsigned char*>(block);
  return byte >= arena && byte < arena + sizeof arena;
}

struct Allocation {
  void* (*malloc)(std::size_t) = nullptr;
  void* (*calloc)(std::size_t, std::size_t) = nullptr;
  void* (*realloc)(void*, std::size_t) = nullptr;
  void (*free)(void*) = nullptr;
  void* (*aligned_alloc)(std::size_t, std::size_t) = nullptr;
  int (*posix_memalign)(void**, std::size_t, std::size_t) = nullptr;
  void* (*memalign)(std::size_t, std::size_t) = nullptr;
};
Allocation real_allocation;
std::atomic<bool> allocation_found{false};
std::atomic<bool> finding_allocation{false};

// Whether the real allocation functions are known; false while they are
// being looked up, when the arena serves.
bool allocationKnown() {
  if (allocation_found.load(std::memory_order_acquire)) return true;
  bool expected = false;
  if (!finding_allocation.compare_exchange_strong(expected, true)) return false;
  Allocation found;
  found.malloc = next<decltype(found.malloc)>("malloc");
  found.calloc = next<decltype(found.calloc)>("calloc");
  found.realloc = next<decltype(found.realloc)>("realloc");
  found.free = next<decltype(found.free)>("free");
  found.aligned_alloc = next<decltype(found.aligned_alloc)>("aligned_alloc");
  found.posix_memalign = next<decltype(found.posix_memalign)>("posix_memalign");
  found.memalign = next<decltype(found.memalign)>("memalign");
  real_allocation = found;
  allocation_found.store(true, std::memory_order_release);
  return true;
}

// The mode argument of open, which comes only with O_CREAT or O_TMPFILE.
int openMode(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

// A read of the file (pread, or read where offset is -1) as the faults
// make it: failing, short, or as the system gives it.
ssize_t faultyRead(Function function, int fd, void* buffer, size_t size, off_t offset) {
  static Real real_read("read");
  if (failsNow(function)) {
    if (call_fault.error != kShort) return fail<ssize_t>(-1);
    size = half(size);
  }
  if (function == kRead) return real_read.get<ssize_t (*)(int, void*, size_t)>()(fd, buffer, size);
  ssize_t result;
  if (!inside && fileFaultRead(fd, buffer, size, offset, &result)) return result;
  return real_pread.get<PreadFunction>()(fd, buffer, size, offset);
}

}  // namespace

extern "C" {

// --- Files -----------------------------------------------------------------

int open(const char* path, int flags, ...) {
  static Real real("open");
  va_list args;
  va_start(args, flags);
  int mode = openMode(flags, args);
  va_end(args);
  if (failsNow(kOpen)) return fail(-1);
  return real.get<int (*)(const char*, int, ...)>()(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static Real real("open64");
  va_list args;
  va_start(args, flags);
  int mode = openMode(flags, args);
  va_end(args);
  if (failsNow(kOpen)) return fail(-1);
  return real.get<int (*)(const char*, int, ...)>()(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static Real real("openat");
  va_list args;
  va_start(args, flags);
  int mode = openMode(flags, args);
  va_end(args);
  if (failsNow(kOpenAt)) return fail(-1);
  return real.get<int (*)(int, const char*, int, ...)>()(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  static Real real("openat64");
  va_list args;
  va_start(args, flags);
  int mode = openMode(flags, args);
  va_end(args);
  if (failsNow(kOpenAt)) return fail(-1);
  return real.get<int (*)(int, const char*, int, ...)>()(dir, path, flags, mode);
}

int stat(const char* __restrict path, struct stat* __restrict info) noexcept {
  if (failsNow(kStat)) return fail(-1);
  return real_stat.get<StatFunction>()(path, info);
}

int stat64(const char* __restrict path, struct stat64* __restrict info) noexcept {
  static Real real("stat64");
  if (failsNow(kStat)) return fail(-1);
  return real.get<int (*)(const char*, struct stat64*)>()(path, info);
}

int fstat(int fd, struct stat* info) noexcept {
  if (failsNow(kFstat)) return fail(-1);
  return real_fstat.get<FstatFunction>()(fd, info);
}

int fstat64(int fd, struct stat64* info) noexcept {
  static Real real("fstat64");
  if (failsNow(kFstat)) return fail(-1);
  return real.get<int (*)(int, struct stat64*)>()(fd, info);
}

off_t lseek(int fd, off_t offset, int whence) noexcept {
  static Real real("lseek");
  if (failsNow(kLseek)) return fail<off_t>(-1);
  return real.get<off_t (*)(int, off_t, int)>()(fd, offset, whence);
}

off64_t lseek64(int fd, off64_t offset, int whence) noexcept {
  static Real real("lseek64");
  if (failsNow(kLseek)) return fail<off64_t>(-1);
  return real.get<off64_t (*)(int, off64_t, int)>()(fd, offset, whence);
}

ssize_t read(int fd, void* buffer, size_t size) { return faultyRead(kRead, fd, buffer, size, -1); }

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return faultyRead(kPread, fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return faultyRead(kPread, fd, buffer, size, offset);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (failsNow(kWrite, fd)) {
    if (call_fault.error != kShort) return fail<ssize_t>(-1);
    size = half(size);
  }
  if (!inside && fd == write_fault.fd && ++writes_to_fault_fd == write_fault.nth) {
    errno = write_fault.error;
    return -1;
  }
  ssize_t written = real_write.get<WriteFunction>()(fd, data, size);
  if (fd == 1 && written > 0 && !inside) output_written.store(true);
  return written;
}

// A close that fails has released the descriptor all the same, as on Linux.
int close(int fd) {
  static Real real("close");
  bool fails = failsNow(kClose);
  int result = real.get<int (*)(int)>()(fd);
  return fails ? fail(-1) : result;
}

ssize_t readlink(const char* __restrict path, char* __restrict buffer, size_t size) noexcept {
  static Real real("readlink");
  if (failsNow(kReadlink)) return fail<ssize_t>(-1);
  return real.get<ssize_t (*)(const char*, char*, size_t)>()(path, buffer, size);
}

int access(const char* path, int mode) noexcept {
  static Real real("access");
  if (failsNow(kAccess)) return fail(-1);
  return real.get<int (*)(const char*, int)>()(path, mode);
}

// --- Memory ----------------------------------------------------------------

void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset) noexcept {
  static Real real("mmap");
  if (failsNow(kMmap)) return fail(MAP_FAILED);
  return real.get<void* (*)(void*, size_t, int, int, int, off_t)>()(address, size, protection, flags, fd,
                                                                    offset);
}

void* mmap64(void* address, size_t size, int protection, int flags, int fd, off64_t offset) noexcept {
  static Real real("mmap64");
  if (failsNow(kMmap)) return fail(MAP_FAILED);
  return real.get<void* (*)(void*, size_t, int, int, int, off64_t)>()(address, size, protection, flags, fd,
                                                                      offset);
}

int munmap(void* address, size_t size) noexcept {
  static Real real("munmap");
  if (failsNow(kMunmap)) return fail(-1);
  return real.get<int (*)(void*, size_t)>()(address, size);
}

int madvise(void* address, size_t size, int advice) noexcept {
  static Real real("madvise");
  if (failsNow(kMadvise)) return fail(-1);
  return real.get<int (*)(void*, size_t, int)>()(address, size, advice);
}

// An allocation that fails gives null with ENOMEM, as the C library's does.
void* malloc(size_t size) noexcept {
  if (!allocationKnown()) return arenaAllocate(size);
  if (failsNow(kMalloc)) return fail<void*>(nullptr);
  return real_allocation.malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  if (!allocationKnown()) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return arenaAllocate(count * size);  // zero-filled: static and never reused
  }
  if (failsNow(kCalloc)) return fail<void*>(nullptr);
  return real_allocation.calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
  if (!allocationKnown()) return nullptr;
  if (failsNow(kRealloc)) return fail<void*>(nullptr);
  if (!fromArena(block)) return real_allocation.realloc(block, size);
  // Out of the arena, whose blocks keep no size: as much as the arena
  // holds after the block is copied.
  void* moved = real_allocation.malloc(size);
  if (moved == nullptr) return nullptr;
  std::size_t room = static_cast<std::size_t>(arena + sizeof arena - static_cast<unsigned char*>(block));
  std::memcpy(moved, block, size < room ? size : room);
  return moved;
}

void free(void* block) noexcept {
  if (block == nullptr || fromArena(block) || !allocationKnown()) return;
  real_allocation.free(block);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  if (!allocationKnown()) return arenaAllocate(size, alignment);
  if (failsNow(kAlignedAlloc)) return fail<void*>(nullptr);
  return real_allocation.aligned_alloc(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  if (!allocationKnown()) {
    *block = arenaAllocate(size, alignment);
    return *block != nullptr ? 0 : ENOMEM;
  }
  if (failsNow(kPosixMemalign)) return call_fault.error;
  return real_allocation.posix_memalign(block, alignment, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
  if (!allocationKnown()) return arenaAllocate(size, alignment);
  if (failsNow(kMemalign)) return fail<void*>(nullptr);
  return real_allocation.memalign(alignment, size);
}

// --- Threads ---------------------------------------------------------------

// A thread that cannot be started: the error number is returned, as
// pthread_create returns it, and no thread runs. A thread that starts runs
// its function through threadStart, which counts it while it runs.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) noexcept {
  static Real real("pthread_create");
  if (failsNow(kPthreadCreate)) return call_fault.error;
  auto create = real.get<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>();
  ThreadStart* started = nullptr;
  {
    Inside own;
    started = static_cast<ThreadStart*>(malloc(sizeof(ThreadStart)));
  }
  if (started == nullptr) return create(thread, attributes, start, argument);  // run uncounted
  started->start = start;
  started->argument = argument;
  running_threads.fetch_add(1);
  int result = create(thread, attributes, threadStart, started);
  if (result != 0) {
    running_threads.fetch_sub(1);
    Inside own;
    free(started);
  }
  return result;
}

// --- Character sets --------------------------------------------------------

iconv_t iconv_open(const char* to, const char* from) {
  static Real real("iconv_open");
  if (failsNow(kIconvOpen)) return fail(reinterpret_cast<iconv_t>(-1));
  inside_locale_setup = true;
  iconv_t opened = real.get<iconv_t (*)(const char*, const char*)>()(to, from);
  inside_locale_setup = false;
  return opened;
}

// iconv fails as it really does when its output buffer is full: with
// "short" it is given half the room it was given, converts what fits and
// stops with E2BIG, the room it was not given left over. Any other error is
// returned without converting anything.
size_t iconv(iconv_t converter, char** __restrict in, size_t* __restrict in_left, char** __restrict out,
             size_t* __restrict out_left) {
  static Real real("iconv");
  auto convert = real.get<size_t (*)(iconv_t, char**, size_t*, char**, size_t*)>();
  if (!failsNow(kIconv)) return convert(converter, in, in_left, out, out_left);
  if (call_fault.error != kShort || out_left == nullptr) return fail(static_cast<size_t>(-1));
  std::size_t withheld = *out_left - *out_left / 2;
  *out_left -= withheld;
  std::size_t result = convert(converter, in, in_left, out, out_left);
  int error = errno;
  *out_left += withheld;
  errno = error;
  return result;
}

locale_t newlocale(int categories, const char* name, locale_t base) noexcept {
  static Real real("newlocale");
  if (failsNow(kNewlocale)) return fail(static_cast<locale_t>(0));
  inside_locale_setup = true;
  locale_t made = real.get<locale_t (*)(int, const char*, locale_t)>()(categories, name, base);
  inside_locale_setup = false;
  return made;
}

// --- The clock -------------------------------------------------------------

time_t time(time_t* result) noexcept {
  static Real real("time");
  if (failsNow(kTime)) return fail<time_t>(-1);
  if (fixed_now < 0) return real.get<time_t (*)(time_t*)>()(result);
  if (result != nullptr) *result = static_cast<time_t>(fixed_now);
  return static_cast<time_t>(fixed_now);
}

int clock_gettime(clockid_t clock, struct timespec* now) noexcept {
  static Real real("clock_gettime");
  if (failsNow(kClockGettime)) return fail(-1);
  if (fixed_now < 0 || clock != CLOCK_REALTIME)
    return real.get<int (*)(clockid_t, struct timespec*)>()(clock, now);
  now->tv_sec = static_cast<time_t>(fixed_now);
  now->tv_nsec = 0;
  return 0;
}

// --- The end ---------------------------------------------------------------

// An end that skips exit()'s steps (korven's abnormal end): the counts go
// out all the same; other threads may still be running then.
[[noreturn]] void _Exit(int status) noexcept {
  static Real real("_Exit");
  reportCounts();
  real.get<void (*)(int)>()(status);
  __builtin_unreachable();
}

}  // extern "C"
