// Code page 932, Shift-JIS as Windows has it and the code page of every
// text korven writes: which bytes begin a double-byte character, which can
// be its second byte, and which form no character at all. The one place
// these ranges are written: the terminal seams convert from them, and the
// paths, the screen form of handles and their UTF-8 decoding use them.
#ifndef KORVEN_OS_CODE_PAGE_H_
#define KORVEN_OS_CODE_PAGE_H_

#include <cstddef>

namespace os {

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

// The number of bytes of the character that begins text (REQUIRES: size
// above 0): 2 for a lead byte with a second byte after it, else 1.
inline std::size_t characterLength(const char* text, std::size_t size) {
  return size >= 2 && isLeadByte(static_cast<unsigned char>(text[0])) &&
                 isTrailByte(static_cast<unsigned char>(text[1]))
             ? 2
             : 1;
}

// Whether the byte, at the start of a character, forms one of its own
// or with the byte after it: false for a lead byte without its second
// byte and for the unused bytes.
inline bool formsCharacter(const char* text, std::size_t size) {
  auto byte = static_cast<unsigned char>(text[0]);
  if (isLeadByte(byte)) return characterLength(text, size) == 2;
  return !isUnusedByte(byte);
}

}  // namespace os

#endif  // KORVEN_OS_CODE_PAGE_H_
