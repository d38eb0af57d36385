// Decimal digits of unsigned numbers, written from the right: for texts
// whose fields are built in place, many times over (report rows, user IDs).
#ifndef KORVEN_SUPPORT_DECIMAL_H_
#define KORVEN_SUPPORT_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace support {

// The number of decimal digits of value (1 for 0).
inline std::size_t decimalLength(std::uint64_t value) {
  std::size_t length = 1;
  for (; value >= 10000; value /= 10000) length += 4;
  if (value >= 1000) return length + 3;
  if (value >= 100) return length + 2;
  return value >= 10 ? length + 1 : length;
}

// The two digits of 0 to 99, "00" to "99".
inline constexpr char kDecimalPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of pair (0 to 99) at out.
inline void writeDecimalPair(char* out, unsigned pair) { std::memcpy(out, &kDecimalPairs[2 * pair], 2); }

// Writes the decimal digits of value so that the last one lies just before
// end, and returns where the first one lies. REQUIRES: room for
// decimalLength(value) bytes before end.
inline char* writeDecimal(char* end, std::uint64_t value) {
  while (value >= 100) {
    end -= 2;
    writeDecimalPair(end, static_cast<unsigned>(value % 100));
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    writeDecimalPair(end, static_cast<unsigned>(value));
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// Counts the decimal number whose digits lie in [first, end) up by one, in
// place. Returns true when every digit was 9: they are then all 0, and the
// caller puts the new leading 1 where it has room for it.
inline bool countUpDecimal(char* first, char* end) {
  while (end > first && end[-1] == '9') *--end = '0';
  if (end == first) return true;
  ++end[-1];
  return false;
}

}  // namespace support

#endif  // KORVEN_SUPPORT_DECIMAL_H_
