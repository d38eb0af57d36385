#include "support/fixed_text.h"

#include <cstring>

namespace support {

void copyFixedText(char* field, const char* text, std::size_t width) {
  std::size_t i = 0;
  for (; i < width && text[i] != '\0'; ++i) field[i] = text[i];
  std::memset(field + i, 0, width - i + 1);
}

std::string_view fieldText(const char* field, std::size_t size) {
  const void* nul = std::memchr(field, '\0', size);
  std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : size;
  return std::string_view(field, length);
}

}  // namespace support
