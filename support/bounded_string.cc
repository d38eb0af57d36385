/*
 * Keeps one owned copy of a text, built in full before the old buffer goes.
 */
#include "support/bounded_string.h"

#include <cstring>

namespace support {

void BoundedString::assign(const char* text) {
  std::size_t length = std::strlen(text);
  auto buffer = std::make_unique<char[]>(length + 1);  // zero-filled
  std::memcpy(buffer.get(), text, length);
  // The old buffer is freed only here, so text may point into it.
  buffer_ = std::move(buffer);
  length_ = length;
}

void BoundedString::release() {
  buffer_.reset();
  length_ = 0;
}

}  // namespace support
