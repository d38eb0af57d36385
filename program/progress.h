// The progress indicator on the error stream while records are read:
// "\r#0000", "\r#0001", ..., one text for each read of a record.
#ifndef KORVEN_PROGRAM_PROGRESS_H_
#define KORVEN_PROGRAM_PROGRESS_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "support/decimal.h"
#include "support/text_stream.h"

namespace program {

// The progress indicator "\r#%04d" for record numbers counted up from 0
// one at a time (never negative): back to the start of the line, then the
// number zero-padded to 4 digits. The text is kept and counted up in
// place. An error stream that shows each text at once (a terminal) gets
// each as one text; any other gets them a block at a time, which gives it
// the same bytes. Whatever is held is handed on when the object goes, so
// that nothing is written for a read that was not tried.
class Progress {
 public:
  explicit Progress(support::TextStream& err)
      : err_(err), immediate_(err.immediate()), block_(new char[kBlockSize]) {}
  ~Progress() { flush(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Writes the text of the current number, then counts one up.
  void writeAndCount() {
    if (immediate_) {
      err_.put(std::string_view(text_, size_));
    } else {
      if (held_ > kBlockSize - sizeof text_) flush();
      std::memcpy(block_.get() + held_, text_, sizeof text_);  // the whole array: a fixed copy
      held_ += size_;
    }
    if (support::countUpDecimal(text_ + kFirstDigit, text_ + size_)) {
      // 9...9 became 0...0: one digit more.
      text_[kFirstDigit] = '1';
      text_[size_++] = '0';
    }
  }

  // Hands what is held to the error stream.
  void flush() {
    if (held_ > 0) err_.put(std::string_view(block_.get(), held_));
    held_ = 0;
  }

 private:
  static constexpr std::size_t kFirstDigit = 2;
  static constexpr std::size_t kBlockSize = 4096;

  support::TextStream& err_;
  bool immediate_;
  char text_[16] = {'\r', '#', '0', '0', '0', '0'};  // a 32-bit number takes 12 bytes
  std::size_t size_ = 6;
  std::unique_ptr<char[]> block_;  // off the stack, which may be small
  std::size_t held_ = 0;
};

// Ends the progress indicator's line on an error stream that is a
// terminal, before a text that begins with no line end of its own (a JSON
// document, the board check) goes to a screen it may share; any other
// error stream gets nothing, so that files and pipes keep their bytes.
void endProgressLine(support::TextStream& err);

}  // namespace program

#endif  // KORVEN_PROGRAM_PROGRESS_H_
