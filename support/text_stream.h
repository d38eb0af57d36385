// TextStream: an output stream that behaves as a DOS text stream. Every LF
// byte written leaves as CR LF; every other byte, CR included, passes as it
// is. Output is gathered in a buffer, or written at once in immediate mode
// (for an error stream on a terminal).
#ifndef KORVEN_SUPPORT_TEXT_STREAM_H_
#define KORVEN_SUPPORT_TEXT_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/os.h"

namespace support {

// Copies text to out with every LF turned into CR LF, as a TextStream
// sends it, and returns the end of what was written. REQUIRES: room for
// twice text's size at out.
inline char* toDosText(std::string_view text, char* out) {
  for (char c : text) {
    if (c == '\n') *out++ = '\r';
    *out++ = c;
  }
  return out;
}

class TextStream {
 public:
  // A stream onto an open file.
  TextStream(os::FileHandle file, bool immediate);
  // A stream that gathers its bytes in *capture (for tests and in-process runs).
  explicit TextStream(std::string* capture);
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  ~TextStream();

  TextStream& put(std::string_view text);
  TextStream& put(char c);
  // Text whose line ends are CR LF already (as toDosText writes them),
  // handed on as it is.
  TextStream& putDosText(std::string_view text);
  // UTF-8 text (a JSON document), after what is buffered, its bytes handed
  // on as they are, unbuffered: every LF stays an LF, and a Windows console
  // shows its characters (os::writeUtf8). REQUIRES: whole UTF-8 characters.
  TextStream& putBytes(std::string_view bytes);

  // Hands everything buffered to the file. Returns 0, or the first error
  // number met by any write of this stream.
  int flush();

  // 0, or the first error number met by a write so far.
  int error() const { return error_; }
  // Whether every text is handed to the file at once.
  bool immediate() const { return immediate_; }

 private:
  void writeOut(const char* data, std::size_t size);
  void endText();

  os::FileHandle file_;
  std::string* capture_;
  bool immediate_;
  int error_;
  std::string buffer_;
};

}  // namespace support

#endif  // KORVEN_SUPPORT_TEXT_STREAM_H_
