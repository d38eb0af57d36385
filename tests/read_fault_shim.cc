// A library that the end-to-end tests preload into korven (LD_PRELOAD) to
// make reads of one file fail as a failing disk makes them fail, with no
// root and no real fault:
//   KORVEN_FAULT_FILE   the file whose reads fail (compared by device and inode)
//   KORVEN_FAULT_AT     the first byte that cannot be read: a read that starts
//                       before it gets the bytes up to it, one that starts at
//                       or after it fails
//   KORVEN_FAULT_ERRNO  the error number of a failed read (default EIO)
//   KORVEN_FAULT_TIMES  how many reads fail, after which reads succeed
//                       (default: all of them)
// Reads of every other file, and every read when KORVEN_FAULT_FILE is not
// set, go to the C library as they would.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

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

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return faultyPread("pread", fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return faultyPread("pread64", fd, buffer, size, offset);
}

}  // extern "C"
