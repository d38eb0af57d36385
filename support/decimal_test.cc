/*
 * Checks the decimal helpers against std::to_string and fixed strings. Numbers are written
 * backwards from the end of a buffer, so each check reads from the returned pointer to that end.
 */
#include "support/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace support {
namespace {

// Every length from 1 to 20 digits, at each power of ten and either side.
TEST(DecimalTest, LengthAndDigitsAgreeWithToString) {
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 20; ++digits) {
    // For power 100 these are 99, 100, 101, 500 and 907, the length changing between the first
    // two; power 1 brings in 0, which still has one digit.
    for (std::uint64_t value : {power - 1, power, power + 1, power * 5, power * 9 + 7}) {
      if (digits == 20 && value > power * 9) continue;
      const std::string expected = std::to_string(value);
      SCOPED_TRACE(expected);
      EXPECT_EQ(decimalLength(value), expected.size());
      char text[32];
      char* first = writeDecimal(text + sizeof text, value);
      EXPECT_EQ(std::string(first, text + sizeof text), expected);
    }
    // 10^19 is the last power of ten that fits in 64 bits.
    if (digits < 20) power *= 10;
  }
  char text[24];
  EXPECT_EQ(std::string(writeDecimal(text + sizeof text, UINT64_MAX), text + sizeof text),
            "18446744073709551615");
  EXPECT_EQ(decimalLength(UINT64_MAX), 20u);
}

TEST(DecimalTest, WritesNothingBeforeItsDigits) {
  char text[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  // 905 goes out as the pair 05 at text[4], then the single 9 at text[3].
  char* first = writeDecimal(text + 6, 905);
  EXPECT_EQ(first, text + 3);
  EXPECT_EQ(std::string(text, 8), "xxx905xx");
}

TEST(DecimalTest, CountsUpInPlace) {
  struct Case {
    std::string digits, after;
    bool carried;
  };
  // 1299 turns both nines to 0 and stops at the 2; with nines alone no digit is left to take the
  // carry.
  for (const Case& c : {Case{"0000", "0001", false}, Case{"0009", "0010", false}, Case{"1299", "1300", false},
                        Case{"9", "0", true}, Case{"9999", "0000", true}}) {
    std::string text = c.digits;
    EXPECT_EQ(countUpDecimal(text.data(), text.data() + text.size()), c.carried) << c.digits;
    EXPECT_EQ(text, c.after) << c.digits;
  }
}

}  // namespace
}  // namespace support
