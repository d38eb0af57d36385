// TextStream: an output stream that behaves as a DOS text stream. Every LF
// byte written leaves as CR LF; every other byte, CR included, passes as it
// is. Output is gathered in a buffer, or written at once in immediate mode
// (for an error stream on a terminal).
//
// A stream onto a terminal or a console shows its texts to a person
// instead: each byte that forms no character of code page 932 as '?', and
// a text from outside the tool (a handle, a user ID) with its control
// bytes as '?' too, so that no stored text can drive the terminal; then in
// the terminal's own character set (os::terminalCharset). Anything else gets
// the bytes as they are.
#ifndef KORVEN_SUPPORT_TEXT_STREAM_H_
#define KORVEN_SUPPORT_TEXT_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/os.h"
#include "support/code_page_932.h"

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
  // A stream onto an open file of the kind os::streamKind tells.
  TextStream(os::FileHandle file, bool immediate, os::StreamKind kind = os::StreamKind::kFile);
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  ~TextStream();

  // A text of the tool's own. On a terminal, each text is taken as whole
  // characters: a lead byte at its end shows as '?'.
  TextStream& put(std::string_view text);
  TextStream& put(char c);
  // Text whose line ends are CR LF already (as toDosText writes them),
  // handed on as it is; on a terminal, as put.
  TextStream& putDosText(std::string_view text);
  // UTF-8 text (a JSON document), after what is buffered, its bytes handed
  // on as they are, unbuffered: every LF stays an LF, and a Windows console
  // shows its characters. REQUIRES: whole UTF-8 characters.
  TextStream& putBytes(std::string_view bytes);

  // Writes text from outside the tool (a handle, say) at out as this
  // stream shows it, for a text that putDosText is to hand on: on a
  // terminal as toScreenText writes it, else as toDosText. Returns the end
  // of what was written. REQUIRES: room for twice text's size at out.
  char* placeOutsideText(std::string_view text, char* out) const {
    return onTerminal() ? toScreenText(text, out) : toDosText(text, out);
  }

  // Hands everything buffered to the file. Returns 0, or the first error
  // number met by any write of this stream.
  int flush();

  // Whether every text is handed to the file at once.
  bool immediate() const { return immediate_; }
  // Whether the stream shows its texts on a terminal or a console.
  bool onTerminal() const { return kind_ != os::StreamKind::kFile; }

 private:
  void writeOut(const char* data, std::size_t size);
  void endText();
  // Buffers text for a terminal, every LF as CR LF unless dos_text.
  void putShown(std::string_view text, bool dos_text);

  os::FileHandle file_;
  bool immediate_;
  os::StreamKind kind_;
  int error_;
  std::string buffer_;
};

}  // namespace support

#endif  // KORVEN_SUPPORT_TEXT_STREAM_H_
