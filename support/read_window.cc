#include "support/read_window.h"

#include <new>

namespace support {
namespace {

constexpr std::align_val_t kPageAlignment{4096};

}  // namespace

ReadWindow::ReadWindow(os::FileHandle file, std::size_t size)
    : file_(file),
      window_(static_cast<unsigned char*>(::operator new(size, kPageAlignment))),
      size_(size),
      start_(0),
      length_(0),
      error_(0) {}

ReadWindow::~ReadWindow() { ::operator delete(window_, kPageAlignment); }

std::size_t ReadWindow::view(std::int64_t offset, std::size_t least, const unsigned char** bytes) {
  error_ = 0;
  *bytes = window_;
  if (offset < 0 || least > size_) return 0;
  std::int64_t end = start_ + static_cast<std::int64_t>(length_);
  bool covered = offset >= start_ && offset + static_cast<std::int64_t>(least) <= end;
  if (!covered) {
    start_ = offset;
    length_ = 0;
    length_ = os::readAt(file_, window_, size_, offset, &error_);
    // What the read failed on lies past bytes that it gave.
    if (length_ >= least) error_ = 0;
  }
  std::size_t start = static_cast<std::size_t>(offset - start_);
  *bytes = window_ + start;
  return length_ - start;
}

}  // namespace support
