// A library that the end-to-end tests preload into korven (LD_PRELOAD) to
// make reads of one file, or one write, fail as a failing disk makes them
// fail, with no root and no real fault. Reads:
//   KORVEN_FAULT_FILE   the file whose reads fail (compared by device and inode)
//   KORVEN_FAULT_AT     the first byte that cannot be read: a read that starts
//                       before it gets the bytes up to it, one that starts at
//                       or after it fails
//   KORVEN_FAULT_ERRNO  the error number of a failed read (default EIO)
//   KORVEN_FAULT_TIMES  how many reads fail, after which reads succeed
//                       (default: all of them)
// Reads of every other file, and every read when KORVEN_FAULT_FILE is not
// set, go to the C library as they would. Writes:
//   KORVEN_FAULT_WRITE  FD:N:ERRNO: the N-th write (from 1) to descriptor FD
//                       fails with the error number ERRNO, once; the writes
//                       before and after it go to the C library
// A write error that happens once and then clears, as a flaky disk or
// network file system gives. Thread starts:
//   KORVEN_FAULT_THREADS  N: the N-th start of a thread (from 1) fails
//                         with EAGAIN, as where the user has no process
//                         left to have; "all": every start fails
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);

struct Fault {
  bool active = false;
  dev_t device = 0;
  ino_t inode = 0;
  long long at = 0;
  int error = EIO;
  long long times = -1;  // -1: without end
};

Fault& fault() {
  static Fault f = [] {
    Fault made;
    const char* file = std::getenv("KORVEN_FAULT_FILE");
    struct stat info;
    if (file == nullptr || stat(file, &info) != 0) return made;
    made.active = true;
    made.device = info.st_dev;
    made.inode = info.st_ino;
    if (const char* at = std::getenv("KORVEN_FAULT_AT")) made.at = std::atoll(at);
    if (const char* error = std::getenv("KORVEN_FAULT_ERRNO")) made.error = std::atoi(error);
    if (const char* times = std::getenv("KORVEN_FAULT_TIMES")) made.times = std::atoll(times);
    return made;
  }();
  return f;
}

bool isFaultyFile(int fd) {
  const Fault& f = fault();
  struct stat info;
  return f.active && fstat(fd, &info) == 0 && info.st_dev == f.device && info.st_ino == f.inode;
}

ssize_t faultyPread(const char* name, int fd, void* buffer, size_t size, off_t offset) {
  static PreadFunction real = reinterpret_cast<PreadFunction>(dlsym(RTLD_NEXT, name));
  Fault& f = fault();
  if (size == 0 || f.times == 0 || !isFaultyFile(fd)) return real(fd, buffer, size, offset);
  if (offset < f.at) {
    long long room = f.at - offset;
    return real(fd, buffer, static_cast<long long>(size) < room ? size : static_cast<size_t>(room), offset);
  }
  if (f.times > 0) --f.times;
  errno = f.error;
  return -1;
}

// The write that fails: KORVEN_FAULT_WRITE read, or none (fd -1) when it is
// not set or cannot be read.
struct WriteFault {
  int fd = -1;
  long nth = 0;
  int error = 0;
};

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

// Which thread start fails: 0 none, -1 every one, else the N-th.
long readThreadFault() {
  const char* setting = std::getenv("KORVEN_FAULT_THREADS");
  if (setting == nullptr) return 0;
  if (std::strcmp(setting, "all") == 0) return -1;
  char* end = nullptr;
  long nth = std::strtol(setting, &end, 10);
  return *end == '\0' && nth > 0 ? nth : 0;
}

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const CreateFunction real = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  static const long fault = readThreadFault();
  static long starts = 0;
  ++starts;
  if (fault == -1 || starts == fault) return EAGAIN;
  return real(thread, attributes, start, argument);
}

ssize_t write(int fd, const void* data, size_t size) {
  static const WriteFunction real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  static const WriteFault fault = readWriteFault();
  static long writes = 0;
  if (fd == fault.fd && ++writes == fault.nth) {
    errno = fault.error;
    return -1;
  }
  return real(fd, data, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return faultyPread("pread", fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return faultyPread("pread64", fd, buffer, size, offset);
}

}  // extern "C"
