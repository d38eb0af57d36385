// BlockReader: reads blocks at given offsets of an open file. A read that
// continues where the last one ended, or starts a little (up to 16 KiB)
// past it, is served from a read-ahead window, so a file read from start to
// end costs a few large reads; any other read goes to the file directly.
#ifndef KORVEN_SUPPORT_BLOCK_READER_H_
#define KORVEN_SUPPORT_BLOCK_READER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/os.h"

namespace support {

class BlockReader {
 public:
  static constexpr std::size_t kDefaultWindow = 128 * 1024;

  // REQUIRES: file stays open while the reader is used.
  explicit BlockReader(os::FileHandle file, std::size_t window = kDefaultWindow);

  // Reads size bytes at offset into out. Returns the number of bytes read,
  // fewer than size only at the end of the file, or -1 on failure. Bytes
  // that were short at the end of the window are asked of the file again,
  // so data that has arrived since is seen.
  std::int64_t read(void* out, std::size_t size, std::int64_t offset);

 private:
  bool fill(std::int64_t offset);

  os::FileHandle file_;
  std::vector<unsigned char> window_;
  std::int64_t window_start_;
  std::size_t window_length_;
  std::int64_t next_offset_;  // where the last read ended
};

}  // namespace support

#endif  // KORVEN_SUPPORT_BLOCK_READER_H_
