// Code page 932, Shift-JIS as Windows extends it (the NEC and IBM rows and
// the user-defined area), decoded to Unicode: texts the board keeps in its
// own bytes, such as handles, for programs that read UTF-8.
#ifndef KORVEN_SUPPORT_CODE_PAGE_932_H_
#define KORVEN_SUPPORT_CODE_PAGE_932_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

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

// Code page 932 text in UTF-8 as a terminal shows it: each character as
// itself, and each byte of one that the code page leaves unassigned or
// that forms none as '?', so that every byte keeps its column. Converts
// whole characters from the start of *text into the room bytes at out, as
// many as fit, removes them from *text and returns the end of what it
// wrote. REQUIRES: room of at least 3 bytes.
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

// text of code page 932 in UTF-8, each byte that forms no character as
// U+FFFD.
std::string codePage932ToUtf8(std::string_view text);

}  // namespace support

#endif  // KORVEN_SUPPORT_CODE_PAGE_932_H_
