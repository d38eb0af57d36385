#include "support/bounded_string.h"

#include <cstring>

namespace support {

BoundedString::BoundedString(std::size_t limit) : limit_(limit), length_(0) {}

int BoundedString::assign(const char* text) {
  std::size_t whole = std::strlen(text);
  std::size_t length = whole < limit_ ? whole : limit_;
  auto buffer = std::make_unique<char[]>(length + 1);  // zero-filled
  std::memcpy(buffer.get(), text, length);
  buffer_ = std::move(buffer);
  length_ = length;
  return length == whole ? 0 : -1;
}

void BoundedString::release() {
  buffer_.reset();
  length_ = 0;
}

}  // namespace support
