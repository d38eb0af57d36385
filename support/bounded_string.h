// BoundedString: a NUL-terminated heap text, held whole however long.
#ifndef KORVEN_SUPPORT_BOUNDED_STRING_H_
#define KORVEN_SUPPORT_BOUNDED_STRING_H_

#include <cstddef>
#include <memory>

namespace support {

class BoundedString {
 public:
  // An empty text (length 0). Takes no memory, so that it cannot fail.
  BoundedString() = default;
  BoundedString(const BoundedString&) = delete;
  BoundedString& operator=(const BoundedString&) = delete;

  // Replaces the contents with the whole of text.
  void assign(const char* text);

  // Releases the buffer; the object then holds the empty text again. Takes
  // no memory, so that the steps at exit cannot fail.
  void release();

  // The text, NUL-terminated; never null.
  const char* c_str() const { return buffer_ != nullptr ? buffer_.get() : ""; }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  std::size_t length_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace support

#endif  // KORVEN_SUPPORT_BOUNDED_STRING_H_
