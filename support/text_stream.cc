#include "support/text_stream.h"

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

TextStream& TextStream::putBytes(std::string_view bytes) {
  flush();
  if (bytes.empty()) return *this;
  if (capture_ != nullptr) {
    capture_->append(bytes);
  } else if (error_ == 0) {
    error_ = os::writeUtf8(file_, bytes.data(), bytes.size());
  }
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
