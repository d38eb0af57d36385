#include "support/block_reader.h"

#include <cstring>
#include <new>

namespace support {
namespace {

// How far past the end of the last read a read may start and still count
// as one in file order.
constexpr std::int64_t kSkipAhead = 16 * 1024;

constexpr std::align_val_t kPageAlignment{4096};

}  // namespace

BlockReader::BlockReader(os::FileHandle file, std::size_t window)
    : file_(file),
      window_(static_cast<unsigned char*>(::operator new(window, kPageAlignment))),
      window_size_(window),
      window_start_(0),
      window_length_(0),
      next_offset_(0),
      error_(0) {}

BlockReader::~BlockReader() { ::operator delete(window_, kPageAlignment); }

bool BlockReader::fill(std::int64_t offset) {
  window_start_ = offset;
  window_length_ = 0;
  std::int64_t got = os::readAt(file_, window_, window_size_, offset, &error_);
  if (got < 0) return false;
  window_length_ = static_cast<std::size_t>(got);
  return true;
}

std::int64_t BlockReader::read(void* out, std::size_t size, std::int64_t offset) {
  error_ = 0;
  if (offset < 0) return -1;
  std::int64_t window_end = window_start_ + static_cast<std::int64_t>(window_length_);
  bool inside = offset >= window_start_ && offset < window_end;
  bool covered = inside && offset + static_cast<std::int64_t>(size) <= window_end;
  if (!covered) {
    // A read at or a little past the end of the last one starts a new
    // window: reads in file order that skip a few blocks still share one.
    bool sequential = inside || (offset >= next_offset_ && offset - next_offset_ <= kSkipAhead);
    if (!sequential || size > window_size_) {
      std::int64_t got = os::readAt(file_, out, size, offset, &error_);
      if (got >= 0) next_offset_ = offset + got;
      return got;
    }
    if (!fill(offset)) return -1;
  }
  std::size_t start = static_cast<std::size_t>(offset - window_start_);
  std::size_t available = window_length_ - start;
  std::size_t copied = available < size ? available : size;
  if (copied > 0) std::memcpy(out, window_ + start, copied);
  if (copied == size) error_ = 0;  // what the window's read failed on lies past this read
  next_offset_ = offset + static_cast<std::int64_t>(copied);
  return static_cast<std::int64_t>(copied);
}

const unsigned char* BlockReader::view(std::size_t size, std::int64_t offset, std::size_t* available) {
  error_ = 0;
  if (offset < 0 || size > window_size_) return nullptr;
  std::int64_t window_end = window_start_ + static_cast<std::int64_t>(window_length_);
  bool covered = offset >= window_start_ && offset + static_cast<std::int64_t>(size) <= window_end;
  if (!covered && (!fill(offset) || window_length_ < size)) return nullptr;
  error_ = 0;  // what the window's read failed on lies past this view
  std::size_t start = static_cast<std::size_t>(offset - window_start_);
  if (available != nullptr) *available = window_length_ - start;
  next_offset_ = offset + static_cast<std::int64_t>(size);
  return window_ + start;
}

}  // namespace support
