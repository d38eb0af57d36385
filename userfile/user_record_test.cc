// The user record read in place: its fields at their byte offsets, the
// order of the nine counters and the masked first half. The records are
// made as the board writer makes them (tools/user_record.h).
#include "userfile/user_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "tests/record_reading.h"
#include "tools/user_record.h"

namespace userfile {
namespace {

using board::UserRecord;

// Writes value at offset as four little-endian bytes, by hand.
void put32(UserRecord& record, std::size_t offset, std::uint32_t value) {
  record.bytes[offset] = static_cast<unsigned char>(value & 0xFF);
  record.bytes[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  record.bytes[offset + 2] = static_cast<unsigned char>((value >> 16) & 0xFF);
  record.bytes[offset + 3] = static_cast<unsigned char>((value >> 24) & 0xFF);
}

using records::get32;
using records::handleOf;
using records::inPlace;

TEST(UserRecordFields, DecodesAtTheirOffsets) {
  UserRecord record;
  put32(record, 0, 0x00000007);
  put32(record, 279, 0x6A000001);
  const char handle[] = "Hanako";
  for (std::size_t i = 0; handle[i] != '\0'; ++i) record.bytes[4 + i] = static_cast<unsigned char>(handle[i]);
  // The neighbours of counters_stamp must not leak into it.
  put32(record, 275, 0x11111111);
  put32(record, 283, 0x22222222);
  // Nine distinct counters per block; the block base tells the blocks apart.
  for (std::uint32_t i = 0; i < 9; ++i) {
    put32(record, 933 + 4 * i, 0x01000000u + i);
    put32(record, 969 + 4 * i, 0x02000000u + i);
    put32(record, 1017 + 4 * i, 0xF3000000u + i);  // negative values
  }
  // Stored plainly: the fields are the bytes as they are.
  StoredRecord view = inPlace(record);
  EXPECT_EQ(view.recordNumber(), 7);
  EXPECT_EQ(view.countersStamp(), 0x6A000001);
  EXPECT_EQ(handleOf(record), "Hanako");
  for (int i = 0; i < kCounterCount; ++i) {
    Counter c = static_cast<Counter>(i);
    EXPECT_EQ(view.counter(kTotalOffset, c), 0x01000000 + i);
    EXPECT_EQ(view.counter(kThisMonthOffset, c), 0x02000000 + i);
    EXPECT_EQ(view.counter(kLastMonthOffset, c), static_cast<std::int32_t>(0xF3000000u + i));
  }
}

// A record of zero bytes reads as record number 0 stored plainly, and as
// the mask in each byte stored masked.
TEST(UserRecordFields, ScrambleFlagIsTheByteAt1078Alone) {
  const std::int32_t masked_zero = static_cast<std::int32_t>(0x01010101u * kRecordMask);
  UserRecord record;
  EXPECT_EQ(inPlace(record).recordNumber(), 0);
  record.bytes[1077] = 0xFF;
  record.bytes[1079] = 0xFF;
  EXPECT_EQ(inPlace(record).recordNumber(), 0);
  record.bytes[1078] = 0x80;
  EXPECT_EQ(inPlace(record).recordNumber(), masked_zero);
}

// The position of each counter within a block, as the host lays it out.
TEST(CounterBlockOrder, EachCounterAtItsPlace) {
  struct Case {
    Counter counter;
    std::size_t offset_in_block;
  };
  const Case cases[] = {
      {kMessagesWritten, 0}, {kLineBoardPosts, 4}, {kUploads, 8},   {kDownloads, 12},    {kAccessCount, 16},
      {kAccessSeconds, 20},  {kChatSeconds, 24},   {kMailSent, 28}, {kMailReceived, 32},
  };
  ASSERT_EQ(kCounterCount, 9);
  for (const Case& c : cases) {
    UserRecord record;
    put32(record, 969 + c.offset_in_block, 4242);
    for (int i = 0; i < kCounterCount; ++i) {
      EXPECT_EQ(inPlace(record).counter(kThisMonthOffset, static_cast<Counter>(i)), i == c.counter ? 4242 : 0)
          << "counter at " << c.offset_in_block;
    }
  }
}

TEST(HandleField, EndsAtNulOrAfter19Bytes) {
  struct Case {
    const char* name;
    std::string field;  // bytes 4..22
    std::string want;
  };
  const Case cases[] = {
      {"Short", std::string("Hanako\0junk", 11), "Hanako"},
      {"Empty", std::string("\0Hanako", 7), ""},
      {"ShiftJis", "\x82\xBD\x82\xEB\x82\xA4", "\x82\xBD\x82\xEB\x82\xA4"},
      {"EighteenAndNul", std::string("ABCDEFGHIJKLMNOPQR\0", 19), "ABCDEFGHIJKLMNOPQR"},
      {"NineteenNoNul", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
  };
  for (const Case& c : cases) {
    UserRecord record;
    record.bytes[3] = 'X';   // record_number's last byte
    record.bytes[23] = 'Z';  // first byte of the pass-word field
    for (std::size_t i = 0; i < c.field.size(); ++i) {
      record.bytes[4 + i] = static_cast<unsigned char>(c.field[i]);
    }
    EXPECT_EQ(handleOf(record), c.want) << c.name;
  }
}

// A record read in place gives what the record unmasked as a whole holds
// at the fields' offsets: the stamp, every counter of the three blocks (the
// one across byte 1024 too) and the handle (up to its first NUL, at most
// 19 bytes) with whether it holds an LF, masked or stored plainly, with
// any contents.
TEST(StoredRecordFields, AgreeWithTheUnmaskedRecord) {
  std::uint32_t state = 20260315;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    UserRecord stored;
    for (unsigned char& b : stored.bytes) b = static_cast<unsigned char>(next() >> 24);
    bool masked = round % 3 != 0;
    stored.bytes[kScrambleFlagOffset] = masked ? static_cast<unsigned char>(1 + round % 200) : 0;
    const unsigned char mask = masked ? kRecordMask : 0;
    // Handles of every length: a NUL at position round % 20 (none at 19).
    std::size_t nul = kHandleOffset + static_cast<std::size_t>(round % 20);
    if (nul < kHandleOffset + kHandleSize) {
      stored.bytes[nul] = mask;
    } else {
      for (std::size_t i = kHandleOffset; i < kHandleOffset + kHandleSize; ++i) {
        if ((stored.bytes[i] ^ mask) == 0) stored.bytes[i] ^= 0x40;
      }
    }
    // In every other round an LF: within the handle, at its end or past it.
    std::size_t line_feed = kHandleOffset + static_cast<std::size_t>(round * 7 % 24);
    if (round % 2 == 0 && line_feed != nul) stored.bytes[line_feed] = '\n' ^ mask;
    UserRecord unmasked = stored;
    for (std::size_t i = 0; i < kMaskedSize; ++i) unmasked.bytes[i] ^= mask;
    std::string unmasked_handle;
    for (std::size_t i = kHandleOffset; i < kHandleOffset + kHandleSize && unmasked.bytes[i] != 0; ++i) {
      unmasked_handle += static_cast<char>(unmasked.bytes[i]);
    }

    StoredRecord view = inPlace(stored);
    EXPECT_EQ(view.recordNumber(), get32(unmasked, kRecordNumberOffset));
    EXPECT_EQ(view.countersStamp(), get32(unmasked, kCountersStampOffset));
    for (std::size_t block : {kTotalOffset, kThisMonthOffset, kLastMonthOffset}) {
      for (int c = 0; c < kCounterCount; ++c) {
        EXPECT_EQ(view.counter(block, static_cast<Counter>(c)),
                  get32(unmasked, block + 4 * static_cast<std::size_t>(c)))
            << "block at " << block << ", counter " << c;
      }
    }
    unsigned char handle[StoredRecord::kHandleCopySize];
    StoredRecord::HandleFound found = view.unmaskHandle(handle);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handle), found.length), unmasked_handle);
    EXPECT_EQ(found.line_feed, unmasked_handle.find('\n') != std::string::npos);
    EXPECT_TRUE(std::equal(handle, handle + sizeof handle, &unmasked.bytes[kHandleOffset]));
  }
}

TEST(StoredRecordFields, MaskGivenAtBuildTimeOrAnother) {
  UserRecord stored;
  put32(stored, kTotalOffset, 0x01020304u ^ 0x3C3C3C3Cu);
  stored.bytes[kScrambleFlagOffset] = 1;
  EXPECT_EQ(StoredRecord(stored.bytes.data(), 0x3C).counter(kTotalOffset, kMessagesWritten), 0x01020304);
  stored.bytes[kScrambleFlagOffset] = 0;
  EXPECT_EQ(StoredRecord(stored.bytes.data(), 0x3C).counter(kTotalOffset, kMessagesWritten),
            static_cast<std::int32_t>(0x01020304u ^ 0x3C3C3C3Cu));
}

}  // namespace
}  // namespace userfile
