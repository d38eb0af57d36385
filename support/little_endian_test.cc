// Little-endian numbers: each byte at its place, the sign in the last.
#include "support/little_endian.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace support {
namespace {

TEST(Int32Coding, ReadsAndWritesLittleEndian) {
  struct Case {
    unsigned char bytes[4];
    std::int32_t value;
  };
  // The first case has four different bytes, so a swapped order shows. In the INT32 limits the top
  // bit of the last byte decides the sign: 0x80 there gives the minimum, 0x7F the maximum.
  const Case cases[] = {
      {{0x78, 0x56, 0x34, 0x12}, 0x12345678}, {{0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {{0x00, 0x00, 0x00, 0x80}, INT32_MIN},  {{0xFF, 0xFF, 0xFF, 0x7F}, INT32_MAX},
      {{0x01, 0x00, 0x00, 0x00}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadInt32(c.bytes), c.value);
    // One 0xAA byte on either side of the four shows a write outside them.
    unsigned char stored[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    storeInt32(stored + 1, c.value);
    EXPECT_EQ(stored[0], 0xAA);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stored[1 + i], c.bytes[i]) << c.value << " byte " << i;
    EXPECT_EQ(stored[5], 0xAA);
  }
}

TEST(Uint64Coding, ReadsAndWritesLittleEndian) {
  // The last byte, 0x81, sets bit 63, so the value lies above the signed range.
  const unsigned char bytes[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81};
  EXPECT_EQ(loadUint64(bytes), 0x8102030405060708u);
  // No byte of the number is zero, so a stray one would show in the zero bytes at either end.
  unsigned char stored[10] = {};
  storeUint64(stored + 1, 0x8102030405060708u);
  EXPECT_EQ(stored[0], 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(stored[1 + i], bytes[i]) << "byte " << i;
  EXPECT_EQ(stored[9], 0);
}

}  // namespace
}  // namespace support
