/*
 * Copies bounded text bytewise, then clears the tail.
 */
#include "support/fixed_text.h"

#include <cstring>

namespace support {

void copyFixedText(char* field, std::string_view text, std::size_t width) {
  std::size_t i = 0;
  for (; i < width && i < text.size() && text[i] != '\0'; ++i) field[i] = text[i];
  // At least one byte, since i <= width; width 8, i 2 clears 7.
  std::memset(field + i, 0, width - i + 1);
}

}  // namespace support
