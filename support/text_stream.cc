#include "support/text_stream.h"

#include <cstring>

#include "support/code_page_932.h"

namespace support {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// The most bytes a terminal is handed at once, converted.
constexpr std::size_t kShownBlock = 4096;

// Writes text, whole characters of code page 932, to a terminal in UTF-8.
// Returns 0, or the error number of the write that failed.
int writeUtf8(os::FileHandle file, std::string_view text) {
  char block[kShownBlock];
  while (!text.empty()) {
    auto length = static_cast<std::size_t>(toScreenUtf8(&text, block, sizeof block) - block);
    if (int error = os::writeAll(file, block, length); error != 0) return error;
  }
  return 0;
}

// The length of the longest start of text, of at most most bytes but at
// least one character, that ends with a whole character.
std::size_t wholeCharacters(std::string_view text, std::size_t most) {
  std::size_t length = characterLength(text.data(), text.size());
  while (length < text.size()) {
    std::size_t next = characterLength(text.data() + length, text.size() - length);
    if (length + next > most) break;
    length += next;
  }
  return length;
}

// Writes text, whole characters of code page 932, to a terminal whose
// character set the system converts to, a character that the set lacks
// as one '?' for each of its bytes, so that it keeps its columns. Returns
// 0, or the error number of the write that failed.
int writeConverted(os::FileHandle file, std::string_view text) {
  char block[kShownBlock];
  char* const end = block + sizeof block;
  while (!text.empty()) {
    char* at = block;
    while (!text.empty() && static_cast<std::size_t>(end - at) >= os::kTerminalCharsetRoom) {
      // The converter is handed whole characters that fit, about half the
      // room: handed far more, the C library's converter does much of its
      // work twice to find where it stopped.
      std::string_view piece = text.substr(0, wholeCharacters(text, static_cast<std::size_t>(end - at) / 2));
      std::size_t size = piece.size();
      bool lacking;
      at = os::toTerminalCharset(&piece, at, static_cast<std::size_t>(end - at), &lacking);
      text.remove_prefix(size - piece.size());
      if (!lacking) continue;
      std::size_t length = characterLength(text.data(), text.size());
      std::memset(at, '?', length);
      at += length;
      text.remove_prefix(length);
    }
    if (int error = os::writeAll(file, block, static_cast<std::size_t>(at - block)); error != 0) return error;
  }
  return 0;
}

// The most code units a console is handed at once.
constexpr std::size_t kConsoleBlock = kShownBlock / 2;

// Writes text to a console, converted into UTF-16 by convert a block at a
// time: toScreenUtf16 for whole characters of code page 932, utf8ToUtf16
// for whole characters of UTF-8. Returns 0, or the error number of the
// write that failed.
int writeOnConsole(os::FileHandle file, std::string_view text,
                   char16_t* (*convert)(std::string_view*, char16_t*, std::size_t)) {
  char16_t block[kConsoleBlock];
  while (!text.empty()) {
    auto length = static_cast<std::size_t>(convert(&text, block, kConsoleBlock) - block);
    if (int error = os::writeConsole(file, block, length); error != 0) return error;
  }
  return 0;
}

}  // namespace

TextStream::TextStream(os::FileHandle file, bool immediate, os::StreamKind kind)
    : file_(file), immediate_(immediate), kind_(kind), error_(0) {
  buffer_.reserve(kBufferSize + 2);
}

TextStream::~TextStream() { flush(); }

void TextStream::endText() {
  if (immediate_ || buffer_.size() >= kBufferSize) flush();
}

TextStream& TextStream::put(std::string_view text) {
  if (onTerminal()) {
    putShown(text, false);
    return *this;
  }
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
  if (onTerminal()) {
    putShown(text, true);
    return *this;
  }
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
  if (error_ == 0) {
    error_ = kind_ == os::StreamKind::kConsole ? writeOnConsole(file_, bytes, utf8ToUtf16)
                                               : os::writeAll(file_, bytes.data(), bytes.size());
  }
  return *this;
}

void TextStream::putShown(std::string_view text, bool dos_text) {
  // The buffer is handed on between characters only, so that each write
  // holds whole characters.
  forEachShown(text, false, [&](const char* at, std::size_t length) {
    if (*at == '\n' && !dos_text) buffer_.push_back('\r');
    buffer_.append(at, length);
    if (buffer_.size() >= kBufferSize) flush();
  });
  endText();
}

int TextStream::flush() {
  if (!buffer_.empty()) {
    writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  return error_;
}

void TextStream::writeOut(const char* data, std::size_t size) {
  if (error_ != 0) return;
  if (kind_ == os::StreamKind::kConsole) {
    error_ = writeOnConsole(file_, std::string_view(data, size), toScreenUtf16);
    return;
  }
  if (kind_ == os::StreamKind::kTerminal) {
    // The terminal's character set is looked up for its first text.
    std::string_view text(data, size);
    switch (os::terminalCharset()) {
      case os::TerminalCharset::kUtf8: error_ = writeUtf8(file_, text); return;
      case os::TerminalCharset::kConverted: error_ = writeConverted(file_, text); return;
      case os::TerminalCharset::kShiftJis: break;
    }
  }
  error_ = os::writeAll(file_, data, size);
}

}  // namespace support
