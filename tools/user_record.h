// A user record as the host writes it, for the board writer, which makes
// the boards of the demo, the tests and the benchmark: its counter blocks,
// the mask over its first half and the empty record. korven itself reads
// records in place (userfile::StoredRecord).
#ifndef KORVEN_TOOLS_USER_RECORD_H_
#define KORVEN_TOOLS_USER_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "userfile/user_record.h"

namespace board {

// Nine signed 32-bit counters, 36 bytes in the record.
struct CounterBlock {
  std::array<std::int32_t, userfile::kCounterCount> counters{};  // all zero: a cleared block

  bool operator==(const CounterBlock&) const = default;
};

// A record's bytes as the host writes them.
struct UserRecord {
  std::array<unsigned char, userfile::kRecordSize> bytes{};

  // Writes block at offset (userfile::kTotalOffset, kThisMonthOffset or
  // kLastMonthOffset).
  void setBlock(std::size_t offset, const CounterBlock& block);

  // XORs bytes 0 to 1023 with mask; applied once it masks a record,
  // applied again it unmasks it.
  void applyMask(unsigned char mask);

  // The values of an empty record: all zero but record_number (-2), the
  // word at 287 (1) and the three stamps at 275, 279 and 283 (now).
  void makeEmpty(std::int32_t now);
};

}  // namespace board

#endif  // KORVEN_TOOLS_USER_RECORD_H_
