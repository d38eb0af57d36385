// The user record as the board writer makes it: its counter blocks, the
// mask over its first half and the empty record, each read back byte by
// byte and as korven reads records in place.
#include "tools/user_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/record_reading.h"

namespace board {
namespace {

using userfile::Counter;
using userfile::kCounterCount;
using userfile::kEmptyRecordNumber;
using userfile::kLastMonthOffset;
using userfile::kLineBoardPosts;
using userfile::kMessagesWritten;
using userfile::kRecordMask;
using userfile::kRecordSize;
using userfile::kThisMonthOffset;
using userfile::kTotalOffset;
using userfile::kUploads;
using userfile::StoredRecord;

using records::get32;
using records::handleOf;
using records::inPlace;

TEST(CounterBlockOrder, SetBlockWritesTheBlockBytesOnly) {
  UserRecord record;
  record.bytes.fill(0xEE);
  CounterBlock block;
  for (int i = 0; i < kCounterCount; ++i) block.counters[i] = 0x10203040 + i;
  record.setBlock(kLastMonthOffset, block);
  for (std::size_t at = 0; at < kRecordSize; ++at) {
    if (at < 1017 || at >= 1053) {
      ASSERT_EQ(record.bytes[at], 0xEE) << "byte " << at;
      continue;
    }
    std::size_t i = (at - 1017) / 4;
    unsigned char want = static_cast<unsigned char>((0x10203040 + i) >> (8 * ((at - 1017) % 4)));
    EXPECT_EQ(record.bytes[at], want) << "byte " << at;
  }
}

TEST(CounterBlockValue, ClearedBlockIsAllZero) {
  CounterBlock block;
  for (int i = 0; i < kCounterCount; ++i) EXPECT_EQ(block.counters[i], 0);
}

TEST(RecordMask, CoversBytes0To1023Only) {
  UserRecord record;
  record.applyMask(0xA5);
  for (std::size_t i = 0; i < kRecordSize; ++i) {
    ASSERT_EQ(record.bytes[i], i < 1024 ? 0xA5 : 0x00) << "byte " << i;
  }
  record.applyMask(0xA5);
  for (std::size_t i = 0; i < kRecordSize; ++i) ASSERT_EQ(record.bytes[i], 0) << "byte " << i;
}

TEST(RecordMask, DefaultIsTheBuildMask) {
  UserRecord record;
  record.applyMask(kRecordMask);
  EXPECT_EQ(record.bytes[0], kRecordMask);
  EXPECT_EQ(record.bytes[1023], kRecordMask);
  EXPECT_EQ(record.bytes[1024], 0);
}

// The boundary falls inside last_month: its first counter (1017..1020) is
// all masked, the second (1021..1024) has three masked bytes and one plain.
TEST(RecordMask, BoundaryInsideLastMonth) {
  const unsigned char mask = kRecordMask;
  UserRecord stored;
  // last_month.messages_written = 0x44332211, masked as stored.
  stored.bytes[1017] = 0x11 ^ mask;
  stored.bytes[1018] = 0x22 ^ mask;
  stored.bytes[1019] = 0x33 ^ mask;
  stored.bytes[1020] = 0x44 ^ mask;
  // last_month.line_board_posts = 0x08776655: 1021..1023 masked, 1024 plain.
  stored.bytes[1021] = 0x55 ^ mask;
  stored.bytes[1022] = 0x66 ^ mask;
  stored.bytes[1023] = 0x77 ^ mask;
  stored.bytes[1024] = 0x08;
  // last_month.uploads = 9, wholly in the plain half.
  stored.bytes[1025] = 0x09;
  stored.bytes[1078] = 1;  // scramble_flag, never masked
  // Every other byte of the masked half holds a masked zero.
  for (std::size_t i = 0; i < 1017; ++i) stored.bytes[i] = mask;

  // Read in place, each field unmasked as it is read.
  StoredRecord view = inPlace(stored);
  EXPECT_EQ(view.counter(kLastMonthOffset, kMessagesWritten), 0x44332211);
  EXPECT_EQ(view.counter(kLastMonthOffset, kLineBoardPosts), 0x08776655);
  EXPECT_EQ(view.counter(kLastMonthOffset, kUploads), 9);
  for (int c = 0; c < kCounterCount; ++c) {
    EXPECT_EQ(view.counter(kTotalOffset, static_cast<Counter>(c)), 0);
    EXPECT_EQ(view.counter(kThisMonthOffset, static_cast<Counter>(c)), 0);
  }
  EXPECT_EQ(view.recordNumber(), 0);

  // The mask applied as a whole gives the same, the flag as it was; applied
  // again it gives the stored bytes back.
  UserRecord record = stored;
  record.applyMask(kRecordMask);
  EXPECT_EQ(get32(record, 1017), 0x44332211);
  EXPECT_EQ(get32(record, 1021), 0x08776655);
  EXPECT_EQ(get32(record, 1025), 9);
  EXPECT_EQ(record.bytes[1078], 1);
  record.applyMask(kRecordMask);
  EXPECT_EQ(record.bytes, stored.bytes);
}

TEST(EmptyRecord, HoldsTheEmptyValues) {
  UserRecord record;
  record.bytes.fill(0xEE);
  const std::int32_t now = 0x12345678;
  record.makeEmpty(now);
  for (std::size_t i = 0; i < kRecordSize; ++i) {
    unsigned char want = 0;
    if (i < 4) want = 0xFF;
    if (i == 0) want = 0xFE;  // record_number -2
    if (i == 287) want = 1;   // the 16-bit word at 287 is 1
    if (i == 275 || i == 279 || i == 283) want = 0x78;
    if (i == 276 || i == 280 || i == 284) want = 0x56;
    if (i == 277 || i == 281 || i == 285) want = 0x34;
    if (i == 278 || i == 282 || i == 286) want = 0x12;
    ASSERT_EQ(record.bytes[i], want) << "byte " << i;
  }
  // As korven reads it: an empty record's number, the stamp, no handle.
  EXPECT_EQ(inPlace(record).recordNumber(), kEmptyRecordNumber);
  EXPECT_EQ(inPlace(record).countersStamp(), now);
  EXPECT_EQ(handleOf(record), "");
}

TEST(EmptyRecord, NegativeNow) {
  UserRecord record;
  record.makeEmpty(-1);
  for (std::size_t i = 275; i < 287; ++i) EXPECT_EQ(record.bytes[i], 0xFF) << "byte " << i;
  EXPECT_EQ(record.bytes[287], 1);
  EXPECT_EQ(record.bytes[288], 0);
}

}  // namespace
}  // namespace board
