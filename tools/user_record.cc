/*
 * Builds records in their stored layout; makeEmpty and setBlock write plain values, so applyMask
 * must come after them when a masked record is wanted.
 */
#include "tools/user_record.h"

#include <cstring>

#include "support/little_endian.h"

namespace board {

void UserRecord::setBlock(std::size_t offset, const CounterBlock& block) {
  for (int i = 0; i < userfile::kCounterCount; ++i)
    support::storeInt32(&bytes[offset + 4 * i], block.counters[i]);
}

void UserRecord::applyMask(unsigned char mask) {
  // Eight bytes at a time: the same XOR of every byte.
  const std::uint64_t word_mask = 0x0101010101010101u * mask;
  // The masked size must be a multiple of eight, as 1024 is, or the last round would change bytes
  // past it.
  for (std::size_t i = 0; i < userfile::kMaskedSize; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, &bytes[i], sizeof word);
    word ^= word_mask;
    std::memcpy(&bytes[i], &word, sizeof word);
  }
}

void UserRecord::makeEmpty(std::int32_t now) {
  bytes.fill(0);
  support::storeInt32(&bytes[userfile::kRecordNumberOffset], userfile::kEmptyRecordNumber);
  // Sets only the word's low byte; the fill left its high byte 0.
  bytes[userfile::kInitialWordOffset] = 1;
  support::storeInt32(&bytes[userfile::kFirstStampOffset], now);
  support::storeInt32(&bytes[userfile::kCountersStampOffset], now);
  support::storeInt32(&bytes[userfile::kThirdStampOffset], now);
}

}  // namespace board
