// Fixed-width text fields: N text bytes and a NUL, inside records and objects.
#ifndef KORVEN_SUPPORT_FIXED_TEXT_H_
#define KORVEN_SUPPORT_FIXED_TEXT_H_

#include <cstddef>
#include <string_view>

namespace support {

// Copies text into field[0..width-1] up to its first NUL or width bytes,
// zero-fills the rest of the field and puts a NUL at field[width].
// REQUIRES: field has room for width + 1 bytes.
void copyFixedText(char* field, std::string_view text, std::size_t width);

}  // namespace support

#endif  // KORVEN_SUPPORT_FIXED_TEXT_H_
