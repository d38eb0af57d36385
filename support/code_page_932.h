// Code page 932, Shift-JIS as Windows extends it (the NEC and IBM rows and
// the user-defined area): the code page of every text korven writes and of
// the texts the board keeps in its own bytes, such as handles. Which bytes
// begin a double-byte character, which can be its second and which form
// none; the character of every pair; and the forms a text is shown in:
// decoded to Unicode for programs that read UTF-8, and the screen form that
// terminals and consoles are given, in code page 932, UTF-8 or UTF-16.
#ifndef KORVEN_SUPPORT_CODE_PAGE_932_H_
#define KORVEN_SUPPORT_CODE_PAGE_932_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

// ---------------------------------------------------------------------------
// The bytes.

// The first byte of a double-byte character: 81 to 9F, E0 to FC.
inline bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// A byte that can follow a lead byte as its second: 40 to 7E, 80 to FC.
inline bool isTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// A byte that is no character on its own and begins none: 80, A0, FD to FF.
inline bool isUnusedByte(unsigned char byte) { return byte == 0x80 || byte == 0xA0 || byte >= 0xFD; }

// A control byte, which a terminal may take for a command: 01 to 1F, 7F.
inline bool isControlByte(unsigned char byte) { return (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F; }

// The number of bytes of the character that begins text (REQUIRES: size
// above 0): 2 for a lead byte with a second byte after it, else 1.
inline std::size_t characterLength(const char* text, std::size_t size) {
  return size >= 2 && isLeadByte(static_cast<unsigned char>(text[0])) &&
                 isTrailByte(static_cast<unsigned char>(text[1]))
             ? 2
             : 1;
}

// Whether the byte, at the start of a character, forms one of its own or
// with the byte after it: false for a lead byte without its second byte
// and for the unused bytes. REQUIRES: size above 0.
inline bool formsCharacter(const char* text, std::size_t size) {
  auto byte = static_cast<unsigned char>(text[0]);
  if (isLeadByte(byte)) return characterLength(text, size) == 2;
  return !isUnusedByte(byte);
}

// ---------------------------------------------------------------------------
// The characters.

// The double-byte pairs: lead bytes 81-9F and E0-FC, trail bytes 40-7E
// and 80-FC, each counted from the first of its ranges.
inline constexpr std::size_t kCodePage932Leads = 60;
inline constexpr std::size_t kCodePage932Trails = 188;
// The character of each pair, 0 for one that forms none
// (code_page_932_table.cc, written by tools/code_page_932_table.py).
extern const std::uint16_t kCodePage932Pairs[kCodePage932Leads][kCodePage932Trails];

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Decoded {
  char32_t character;
  std::size_t length;  // bytes taken: 1 or 2
};

// The character at the start of text. Bytes 00-7F are ASCII (5C is the
// backslash, 7E the tilde), A1-DF the half-width katakana, and a lead byte
// with a trail byte a pair. A byte that forms no character is
// kReplacementCharacter of length 1, and decoding goes on at the next
// byte: 80, A0 and FD-FF, a lead byte at the end of text or before a byte
// that is no trail, and the lead byte of a pair the code page leaves
// unassigned. REQUIRES: text is not empty.
Decoded decodeCodePage932(std::string_view text);

// Writes c at out in UTF-8, 1 to 4 bytes, and returns the end of what was
// written. REQUIRES: c is a Unicode scalar value.
char* encodeUtf8(char32_t c, char* out);

// Appends c to *out in UTF-8. REQUIRES: c is a Unicode scalar value.
void appendUtf8(char32_t c, std::string* out);

// UTF-8 text in code page 932: each character as the code page writes it,
// one byte or a pair, and each character that the code page lacks as '?'.
// A character of two pairs is written as Windows writes it: the pair of
// the NEC rows (87) or of the IBM rows (FA to FC), never that of the NEC's
// selection of the IBM rows (ED, EE). REQUIRES: valid UTF-8.
std::string utf8ToCodePage932(std::string_view utf8);

// ---------------------------------------------------------------------------
// The screen form: what a terminal or a console is given of a text, so
// that no stored text can drive it and every byte keeps its column. Each
// byte that forms no character is '?', and in a text from outside the tool
// (a handle, a user ID) each control byte too.

// Calls shown(at, length) for each character of text's screen form in
// turn: the text's own 1 or 2 bytes at at, or the one byte "?" for a byte
// that forms no character and, when outside, for a control byte.
template <typename Shown>
void forEachShown(std::string_view text, bool outside, Shown shown) {
  for (std::size_t i = 0; i < text.size();) {
    const char* at = text.data() + i;
    std::size_t left = text.size() - i;
    std::size_t length = characterLength(at, left);
    bool control = length == 1 && isControlByte(static_cast<unsigned char>(*at));
    bool hidden = !formsCharacter(at, left) || (outside && control);
    shown(hidden ? "?" : at, hidden ? 1 : length);
    i += length;
  }
}

// Writes the screen form of text from outside the tool at out and returns
// the end of what was written. REQUIRES: room for text's size at out.
char* toScreenText(std::string_view text, char* out);

// A screen form in UTF-8, as a terminal in UTF-8 shows it: each character
// as itself, and each byte of a pair that the code page leaves unassigned,
// and each byte that forms no character, as '?'. Converts whole characters
// from the start of *text into the room bytes at out, as many as fit,
// removes them from *text and returns the end of what it wrote. REQUIRES:
// room of at least 3 bytes.
char* toScreenUtf8(std::string_view* text, char* out, std::size_t room);

// The same in UTF-16, as a console shows it: one code unit for each
// character, as every one of code page 932 lies in the Basic Multilingual
// Plane. REQUIRES: room of at least 2 code units.
char16_t* toScreenUtf16(std::string_view* text, char16_t* out, std::size_t room);

// UTF-8 text in UTF-16, as a console shows it: whole characters from the
// start of *text into the room code units at out, as many as fit, removed
// from *text; returns the end of what it wrote. REQUIRES: room of at least
// 2 code units; *text holds whole UTF-8 characters.
char16_t* utf8ToUtf16(std::string_view* text, char16_t* out, std::size_t room);

}  // namespace support

#endif  // KORVEN_SUPPORT_CODE_PAGE_932_H_
