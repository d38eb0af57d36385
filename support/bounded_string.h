// BoundedString: a NUL-terminated heap text with a hard length limit.
#ifndef KORVEN_SUPPORT_BOUNDED_STRING_H_
#define KORVEN_SUPPORT_BOUNDED_STRING_H_

#include <cstddef>
#include <memory>

namespace support {

class BoundedString {
 public:
  // The limit of the system's own texts, in bytes.
  static constexpr std::size_t kTextLimit = 255;
  // A limit no text reaches, for texts such as paths that are never cut.
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1) / 2;

  // An empty text (length 0). Takes no memory, so that it cannot fail.
  explicit BoundedString(std::size_t limit = kTextLimit);
  BoundedString(const BoundedString&) = delete;
  BoundedString& operator=(const BoundedString&) = delete;

  // Replaces the contents with text, cut to the limit, and fills the buffer
  // behind the text with NULs. Returns 0 when the whole text was kept, -1
  // when it had to be cut.
  int assign(const char* text);

  // Releases the buffer; the object then holds the empty text again. Takes
  // no memory, so that the steps at exit cannot fail.
  void release();

  // The text, NUL-terminated; never null.
  const char* c_str() const { return buffer_ != nullptr ? buffer_.get() : ""; }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  std::size_t limit_;
  std::size_t length_;
  std::unique_ptr<char[]> buffer_;  // null for the empty text of release()
};

}  // namespace support

#endif  // KORVEN_SUPPORT_BOUNDED_STRING_H_
