#include "support/block_reader.h"

#include <cstring>

namespace support {
namespace {

// How far past the end of the last read a read may start and still count
// as one in file order.
constexpr std::int64_t kSkipAhead = 16 * 1024;

}  // namespace

BlockReader::BlockReader(os::FileHandle file, std::size_t window)
    : file_(file), window_(window), window_start_(0), window_length_(0), next_offset_(0) {}

bool BlockReader::fill(std::int64_t offset) {
  window_start_ = offset;
  window_length_ = 0;
  std::int64_t got = os::readAt(file_, window_.data(), window_.size(), offset);
  if (got < 0) return false;
  window_length_ = static_cast<std::size_t>(got);
  return true;
}

std::int64_t BlockReader::read(void* out, std::size_t size, std::int64_t offset) {
  if (offset < 0) return -1;
  std::int64_t window_end = window_start_ + static_cast<std::int64_t>(window_length_);
  bool inside = offset >= window_start_ && offset < window_end;
  bool covered = inside && offset + static_cast<std::int64_t>(size) <= window_end;
  if (!covered) {
    // A read at or a little past the end of the last one starts a new
    // window: reads in file order that skip a few blocks still share one.
    bool sequential = inside || (offset >= next_offset_ && offset - next_offset_ <= kSkipAhead);
    if (!sequential || size > window_.size()) {
      std::int64_t got = os::readAt(file_, out, size, offset);
      if (got >= 0) next_offset_ = offset + got;
      return got;
    }
    if (!fill(offset)) return -1;
  }
  std::size_t start = static_cast<std::size_t>(offset - window_start_);
  std::size_t available = window_length_ - start;
  std::size_t copied = available < size ? available : size;
  if (copied > 0) std::memcpy(out, window_.data() + start, copied);
  next_offset_ = offset + static_cast<std::int64_t>(copied);
  return static_cast<std::int64_t>(copied);
}

}  // namespace support
