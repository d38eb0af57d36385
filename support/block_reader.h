// BlockReader: reads blocks at given offsets of an open file. A read that
// continues where the last one ended, or starts a little (up to 16 KiB)
// past it, is served from a read-ahead window, so a file read from start to
// end costs a few large reads; any other read goes to the file directly.
// The window starts on a page boundary: the kernel copies into an aligned
// destination faster than into one a few bytes off.
#ifndef KORVEN_SUPPORT_BLOCK_READER_H_
#define KORVEN_SUPPORT_BLOCK_READER_H_

#include <cstddef>
#include <cstdint>

#include "os/os.h"

namespace support {

class BlockReader {
 public:
  static constexpr std::size_t kDefaultWindow = 128 * 1024;

  // REQUIRES: file stays open while the reader is used.
  // When the window's memory cannot be had, every read goes to the file.
  explicit BlockReader(os::FileHandle file, std::size_t window = kDefaultWindow);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Reads size bytes at offset into out. Returns the number of bytes read,
  // fewer than size at the end of the file or where the system failed the
  // read (error() tells which), or -1 on failure. Bytes that were short at
  // the end of the window are asked of the file again, so data that has
  // arrived since is seen.
  std::int64_t read(void* out, std::size_t size, std::int64_t offset);

  // The size bytes at offset in place in the window, without copying them:
  // valid until the next call of either kind. A block outside the window
  // starts a new window at offset, so this serves reads in file order.
  // *available (when given) is set to the number of bytes from offset on
  // that the window holds, at least size. Returns nullptr when the bytes
  // cannot all be had: the file ends before them (they are asked of the
  // file again next time), a read fails, or size exceeds the window.
  const unsigned char* view(std::size_t size, std::int64_t offset, std::size_t* available = nullptr);

  // The window's size in bytes; 0 when its memory could not be had.
  std::size_t windowSize() const { return window_size_; }

  // The system's error number when the last read or view came up short or
  // failed because the system failed a read of the file; 0 when it
  // succeeded, met the end of the file, or asked for a negative offset or
  // for more than the window holds.
  int error() const { return error_; }

 private:
  bool fill(std::int64_t offset);

  os::FileHandle file_;
  unsigned char* window_;  // page-aligned; nullptr when none could be had
  std::size_t window_size_;
  std::int64_t window_start_;
  std::size_t window_length_;
  std::int64_t next_offset_;  // where the last read ended
  int error_;
};

}  // namespace support

#endif  // KORVEN_SUPPORT_BLOCK_READER_H_
