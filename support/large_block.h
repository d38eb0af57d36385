// A block of memory for a large table (os::allocateLarge) that knows its
// size and gives itself back when it goes.
#ifndef KORVEN_SUPPORT_LARGE_BLOCK_H_
#define KORVEN_SUPPORT_LARGE_BLOCK_H_

#include <cstddef>
#include <cstring>
#include <utility>

#include "os/os.h"

namespace support {

class LargeBlock {
 public:
  LargeBlock() = default;
  ~LargeBlock() { os::releaseLarge(data_, size_); }
  LargeBlock(LargeBlock&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  LargeBlock& operator=(LargeBlock&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }

  // Replaces the block with one of bytes bytes whose first kept bytes are
  // this block's. Returns false when the memory cannot be had (the block
  // is then unchanged). REQUIRES: kept <= size().
  bool resize(std::size_t bytes, std::size_t kept) {
    void* grown = os::allocateLarge(bytes);
    if (grown == nullptr) return false;
    if (kept > 0) std::memcpy(grown, data_, kept);
    LargeBlock old(std::exchange(data_, grown), std::exchange(size_, bytes));
    return true;
  }

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  LargeBlock(void* data, std::size_t size) : data_(data), size_(size) {}

  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace support

#endif  // KORVEN_SUPPORT_LARGE_BLOCK_H_
