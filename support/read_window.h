// ReadWindow: the bytes of an open file, read in file order a large block
// at a time into a window and given in place, so that a file read from
// start to end costs a few large reads and copies nothing. The window
// starts on a page boundary: the kernel copies into an aligned destination
// faster than into one a few bytes off.
#ifndef KORVEN_SUPPORT_READ_WINDOW_H_
#define KORVEN_SUPPORT_READ_WINDOW_H_

#include <cstddef>
#include <cstdint>

#include "os/os.h"

namespace support {

class ReadWindow {
 public:
  static constexpr std::size_t kDefaultSize = 128 * 1024;

  // A window of size bytes on file; its memory comes from operator new, so
  // that memory that runs out ends korven through its new-handler.
  // REQUIRES: file stays open while the window is used; size > 0.
  explicit ReadWindow(os::FileHandle file, std::size_t size = kDefaultSize);
  ~ReadWindow();
  ReadWindow(const ReadWindow&) = delete;
  ReadWindow& operator=(const ReadWindow&) = delete;

  // The bytes from offset on, in place in the window, without copying
  // them: *bytes is set to them and the number that the window holds from
  // offset on is returned, valid until the next call. When the window
  // holds fewer than least bytes from offset on, a new window is read from
  // offset: then fewer than least (perhaps none) are returned only where
  // the file ends before them (they are asked of the file again next time)
  // or the system failed the read (error() tells which). A negative offset
  // or a least larger than the window gives none.
  std::size_t view(std::int64_t offset, std::size_t least, const unsigned char** bytes);

  // The system's error number when the last view came up short because
  // the system failed a read of the file; 0 when it did not.
  int error() const { return error_; }

 private:
  os::FileHandle file_;
  unsigned char* window_;  // page-aligned
  std::size_t size_;
  std::int64_t start_;  // the offset of the window's first byte
  std::size_t length_;  // the bytes the window holds
  int error_;
};

}  // namespace support

#endif  // KORVEN_SUPPORT_READ_WINDOW_H_
