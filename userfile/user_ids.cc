#include "userfile/user_ids.h"

#include <cstring>

#include "support/decimal.h"
#include "support/fixed_text.h"

namespace userfile {

UserIds::UserIds(std::string_view id_prefix, std::string_view reserved_id, std::string_view record0_id) {
  support::copyFixedText(prefix_, id_prefix, kIdWidth);
  prefix_length_ = strnlen(prefix_, kIdWidth);
  std::memset(prefix_and_zeros_, '0', kIdWidth);
  std::memcpy(prefix_and_zeros_, prefix_, prefix_length_);
  support::copyFixedText(reserved_, reserved_id, kIdWidth);
  support::copyFixedText(record0_, record0_id, kIdWidth);
}

std::size_t UserIds::of(UserId& out, std::int32_t n) const {
  char text[kWriteRoom];
  std::size_t length = write(text, n);
  std::memcpy(out, text, length);
  std::memset(out + length, 0, sizeof out - length);
  return length;
}

std::size_t UserIds::writeOther(char* out, std::int32_t n) const {
  if (n == -1 || n == 0) {
    const UserId& fixed = n == 0 ? record0_ : reserved_;
    std::memcpy(out, fixed, kIdWidth);
    return strnlen(fixed, kIdWidth);
  }
  // The prefix, then the number as "%0*d" writes it with a width of
  // 8 - k: the sign, zeros to fill the width, the digits. That is never
  // shorter than 8 characters, and the ID is its first 8.
  int number = static_cast<std::int16_t>(static_cast<std::uint32_t>(n) & 0xFFFF);
  unsigned magnitude = static_cast<unsigned>(number < 0 ? -number : number);
  std::size_t used = support::decimalLength(magnitude) + (number < 0 ? 1 : 0);
  std::size_t width = kIdWidth - prefix_length_;
  std::memcpy(out, prefix_, kIdWidth);
  char* number_start = out + prefix_length_;
  std::memcpy(number_start, "00000000", kIdWidth);  // the zeros of the width, when it is filled
  support::writeDecimal(number_start + (used > width ? used : width), magnitude);
  if (number < 0) *number_start = '-';
  return kIdWidth;
}

}  // namespace userfile
