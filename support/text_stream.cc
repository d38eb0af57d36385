#include "support/text_stream.h"

#include <charconv>
#include <cstring>

namespace support {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

TextStream::TextStream(os::FileHandle file, bool immediate)
    : file_(file), capture_(nullptr), immediate_(immediate), error_(0) {
  buffer_.reserve(kBufferSize + 2);
}

TextStream::TextStream(std::string* capture)
    : file_(os::kNoFile), capture_(capture), immediate_(false), error_(0) {}

TextStream::~TextStream() { flush(); }

void TextStream::endText() {
  if (immediate_ || buffer_.size() >= kBufferSize) flush();
}

TextStream& TextStream::put(std::string_view text) {
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    buffer_.append(line);
    if (lf == std::string_view::npos) break;
    buffer_.push_back('\r');
    buffer_.push_back('\n');
    text.remove_prefix(lf + 1);
    if (buffer_.size() >= kBufferSize) flush();
  }
  endText();
  return *this;
}

TextStream& TextStream::put(char c) { return put(std::string_view(&c, 1)); }

TextStream& TextStream::putDosText(std::string_view text) {
  if (buffer_.size() + text.size() > kBufferSize) flush();
  if (buffer_.empty() && text.size() >= kBufferSize / 2) {
    writeOut(text.data(), text.size());  // large enough to go out without a copy
    return *this;
  }
  buffer_.append(text);
  endText();
  return *this;
}

TextStream& TextStream::putPadded(std::string_view text, int width, bool right_aligned) {
  std::size_t pad = text.size() < static_cast<std::size_t>(width > 0 ? width : 0)
                        ? static_cast<std::size_t>(width) - text.size()
                        : 0;
  if (right_aligned) buffer_.append(pad, ' ');
  put(text);
  if (!right_aligned) {
    buffer_.append(pad, ' ');
    endText();
  }
  return *this;
}

TextStream& TextStream::putNumber(std::int64_t value, int width, bool zero_pad) {
  char digits[24];
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  std::size_t used = text.size() + (value < 0 ? 1 : 0);
  std::size_t pad = used < static_cast<std::size_t>(width > 0 ? width : 0)
                        ? static_cast<std::size_t>(width) - used
                        : 0;
  if (!zero_pad) buffer_.append(pad, ' ');
  if (value < 0) buffer_.push_back('-');
  if (zero_pad) buffer_.append(pad, '0');
  buffer_.append(text);
  endText();
  return *this;
}

int TextStream::flush() {
  if (!buffer_.empty()) {
    writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  return error_;
}

void TextStream::writeOut(const char* data, std::size_t size) {
  if (capture_ != nullptr) {
    capture_->append(data, size);
    return;
  }
  if (error_ != 0) return;
  error_ = os::writeAll(file_, data, size);
}

}  // namespace support
